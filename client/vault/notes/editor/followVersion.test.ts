import { describe, expect, it } from 'vitest';
import type { NoteDocument } from '../noteDocument';
import { versionToFollow } from './followVersion';

const doc = (text: string): NoteDocument => [{ type: 'paragraph', children: [{ text }] }];
const shown = { document: doc('mine'), title: 'Title' };

describe('versionToFollow', () => {
  it.each([
    ['another body', { content: JSON.stringify(doc('theirs')), name: 'Title' }, false, { loaded: { readable: true, document: doc('theirs') }, title: 'Title' }],
    ['another title alone', { content: JSON.stringify(doc('mine')), name: 'Renamed' }, false, { title: 'Renamed' }],
    ['content that is no document, as its text', { content: 'plain', name: 'Title' }, false, { loaded: { readable: false, document: doc('plain') }, title: 'Title' }],
    ['the same body and title (its own save answered)', { content: JSON.stringify(doc('mine')), name: 'Title' }, false, undefined],
    ['nothing while a change of its own waits or travels', { content: JSON.stringify(doc('theirs')), name: 'Other' }, true, undefined],
  ])('%s', (_name, note, busy, expected) => {
    expect(versionToFollow(note, shown, busy)).toEqual(expected);
  });

  it('an empty note is one empty paragraph, with an empty title', () => {
    expect(versionToFollow({ content: null, name: null }, { document: doc(''), title: '' }, false)).toBeUndefined();
  });
});
