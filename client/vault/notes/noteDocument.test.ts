import { describe, expect, it } from 'vitest';
import { loadDocument, noteText, previewLine } from './noteDocument';

const doc = JSON.stringify([
  { type: 'paragraph', children: [{ text: '' }] },
  { type: 'paragraph', children: [{ text: 'Buy ' }, { text: 'Milk', bold: true }, { text: ' today.' }] },
  { type: 'bulleted-list', children: [{ type: 'list-item', children: [{ text: 'Eggs' }] }, { type: 'list-item', children: [{ text: 'Bread' }] }] },
  { type: 'check-list-item', checked: true, children: [{ text: 'Call Ann' }] },
]);

describe('note text and preview line', () => {
  it.each([
    ['a document', doc, 'buy milk today. eggs,bread call ann', 'Buy Milk today.'],
    ['a list first', JSON.stringify([{ type: 'bulleted-list', children: [{ type: 'list-item', children: [{ text: '' }] }, { type: 'list-item', children: [{ text: 'Second' }] }] }]), ',second', 'Second'],
    ['a link without text', JSON.stringify([{ type: 'paragraph', children: [{ text: '' }, { type: 'link', url: 'https://a.example', children: [{ text: '' }] }] }]), '', 'https://a.example'],
    ['the older blocks form', JSON.stringify({ blocks: [{ text: '' }, { text: 'Old Note' }, { text: 'More' }], entityMap: {} }), 'old note more', 'Old Note'],
    ['invalid JSON', '{not json', '', ''],
    ['null', null, '', ''],
    ['a JSON string', '"text"', '', ''],
    ['a long first line', JSON.stringify([{ type: 'paragraph', children: [{ text: 'x'.repeat(60) }] }]), 'x'.repeat(60), 'x'.repeat(45)],
  ])('%s', (_name, content, text, preview) => {
    expect(noteText(content)).toBe(text);
    expect(previewLine(content)).toBe(preview);
  });
});

describe('loadDocument', () => {
  it('opens an empty note as one empty paragraph and a stored document as it is', () => {
    expect(loadDocument(null)).toEqual({ readable: true, document: [{ type: 'paragraph', children: [{ text: '' }] }] });
    expect(loadDocument(doc)).toEqual({ readable: true, document: JSON.parse(doc) as unknown });
  });

  it.each([
    ['invalid JSON, line by line', 'first\n<script>x</script>', ['first', '<script>x</script>']],
    ['the blocks form, block by block', JSON.stringify({ blocks: [{ text: 'a' }, { text: 'b' }] }), ['a', 'b']],
    ['an array of non-nodes, as its text', '[1,2]', ['[1,2]']],
  ])('shows unreadable content as plain text: %s', (_name, content, lines) => {
    const loaded = loadDocument(content);
    expect(loaded.readable).toBe(false);
    expect(loaded.document).toEqual(lines.map((text) => ({ type: 'paragraph', children: [{ text }] })));
  });
});
