// @vitest-environment happy-dom
import { expect, it } from 'vitest';
import { readMarkerTriggered } from './conversationLifecycle';

const base = { atBottom: false, newestId: '10', newReactions: 0, active: true };

it.each<[string, Partial<typeof base>, Partial<typeof base>, boolean]>([
  ['nothing changed', {}, {}, false],
  ['reaching the newest message', {}, { atBottom: true }, true],
  ['leaving the newest message', { atBottom: true }, {}, false],
  ['a newer message', {}, { newestId: '11' }, true],
  ['a new reaction', {}, { newReactions: 1 }, true],
  ['reactions seen elsewhere', { newReactions: 2 }, { newReactions: 0 }, false],
  ['the application active again', { active: false }, {}, true],
  ['the application going inactive', {}, { active: false }, false],
])('%s', (_case, before, now, triggered) => {
  expect(readMarkerTriggered({ ...base, ...before }, { ...base, ...now })).toBe(triggered);
});
