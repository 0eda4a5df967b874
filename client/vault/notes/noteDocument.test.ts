import { describe, expect, it } from 'vitest';
import { isNoteDocument, loadDocument, modelFragment, noteText, previewLine } from './noteDocument';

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

const p = (...children: unknown[]) => ({ type: 'paragraph', children });

describe('isNoteDocument', () => {
  it.each<[string, unknown]>([
    ['the toolbar\'s nodes and marks', JSON.parse(doc)],
    ['a link inline, with its address', [p({ text: 'see ' }, { type: 'link', url: 'https://a.example', children: [{ text: 'a' }] }, { text: '' })]],
    ['the rendered-only types', [{ type: 'heading-one', children: [{ text: 'H' }] }, { type: 'numbered-list', children: [{ type: 'list-item', children: [{ text: '1' }] }] }]],
    ['a type of another editor, shown as a paragraph', [{ type: 'callout', children: [{ text: 'x' }] }]],
  ])('opens %s', (_name, value) => {
    expect(isNoteDocument(value)).toBe(true);
  });

  it.each<[string, unknown]>([
    ['no array', { type: 'paragraph', children: [{ text: '' }] }],
    ['an empty array', []],
    ['a text at the top', [{ text: 'a' }]],
    ['a number', [1]],
    ['null', [null]],
    ['an array as a node', [[p({ text: 'a' })]]],
    ['empty children', [{ type: 'paragraph', children: [] }]],
    ['an empty list', [{ type: 'bulleted-list', children: [] }]],
    ['no children', [{ type: 'paragraph' }]],
    ['children not an array', [{ type: 'paragraph', children: { text: 'a' } }]],
    ['no type', [{ children: [{ text: 'a' }] }]],
    ['a type that is no text', [{ type: 3, children: [{ text: 'a' }] }]],
    ['a leaf whose text is no text', [p({ text: 5 })]],
    ['a leaf without text', [p({ bold: true })]],
    ['a leaf with children', [p({ text: 'a', children: [{ text: 'b' }] })]],
    ['a mark that is not true', [p({ text: 'a', bold: 'yes' })]],
    ['a mark set to false', [p({ text: 'a', italic: false })]],
    ['a mark the model does not have', [p({ text: 'a', code: true })]],
    ['a leaf carrying a link target', [p({ text: 'https://bank.example', link: 'https://elsewhere.example' })]],
    ['a leaf carrying a highlight', [p({ text: 'a', highlight: true })]],
    ['a to-do whose checked is no boolean', [{ type: 'check-list-item', checked: 'true', children: [{ text: 'a' }] }]],
    ['an address that is no text', [p({ type: 'link', url: 1, children: [{ text: 'a' }] })]],
    ['an element field the model does not have', [{ type: 'paragraph', onclick: 'x', children: [{ text: 'a' }] }]],
    ['a link at the top', [{ type: 'link', url: 'https://a.example', children: [{ text: 'a' }] }]],
    ['a link holding a block', [p({ type: 'link', children: [p({ text: 'a' })] })]],
    ['texts and blocks mixed', [p({ text: 'a' }, p({ text: 'b' }))]],
    ['blocks three levels deep', [{ type: 'bulleted-list', children: [{ type: 'list-item', children: [p({ text: 'a' })] }] }]],
    ['a good node before a bad one', [p({ text: 'a' }), p()]],
  ])('refuses %s', (_name, value) => {
    expect(isNoteDocument(value)).toBe(false);
  });

  it('opens a document that is not of the model as its plain text, with the notice', () => {
    const content = JSON.stringify([{ type: 'paragraph', children: [] }, p({ text: 7 })]);
    expect(loadDocument(content)).toEqual({ readable: false, document: [p({ text: content })] });
  });
});

describe('modelFragment', () => {
  it('keeps the toolbar\'s nodes and marks as they are', () => {
    expect(modelFragment(JSON.parse(doc))).toEqual(JSON.parse(doc));
  });

  it.each<[string, unknown, unknown]>([
    [
      'a link whose target differs from its text becomes that text',
      [p({ text: 'pay at ' }, { type: 'link', url: 'https://elsewhere.example', children: [{ text: 'https://bank.example', bold: true }] })],
      [p({ text: 'pay at ' }, { text: 'https://bank.example', bold: true })],
    ],
    ['a leaf carrying a decoration loses it', [p({ text: 'https://bank.example', link: 'https://elsewhere.example', highlight: true })], [p({ text: 'https://bank.example' })]],
    ['marks the model does not have, or not true, go', [p({ text: 'a', bold: true, code: true, italic: 'yes', underline: false })], [p({ text: 'a', bold: true })]],
    ['unknown fields of elements go', [{ type: 'check-list-item', checked: 1, url: 'https://x.example', onclick: 'x', children: [{ text: 'a' }] }], [{ type: 'check-list-item', checked: false, children: [{ text: 'a' }] }]],
    ['headings, quotes and other types become paragraphs', [{ type: 'heading-one', children: [{ text: 'H' }] }, { type: 'video', src: 'x', children: [{ text: '' }] }], [p({ text: 'H' }), p({ text: '' })]],
    ['a numbered list becomes a bulleted one', [{ type: 'numbered-list', children: [{ type: 'list-item', children: [{ text: '1' }] }] }], [{ type: 'bulleted-list', children: [{ type: 'list-item', children: [{ text: '1' }] }] }]],
    ['a list item alone is put in a list', [{ type: 'list-item', children: [{ text: 'i' }] }], [{ type: 'bulleted-list', children: [{ type: 'list-item', children: [{ text: 'i' }] }] }]],
    ['a nested list joins its list', [{ type: 'bulleted-list', children: [{ type: 'list-item', children: [{ text: 'a' }] }, { type: 'bulleted-list', children: [{ type: 'list-item', children: [{ text: 'b' }] }] }] }], [{ type: 'bulleted-list', children: [{ type: 'list-item', children: [{ text: 'a' }] }, { type: 'list-item', children: [{ text: 'b' }] }] }]],
    ['blocks inside a paragraph become its text', [p(p({ text: 'a' }), { text: 'b' })], [p({ text: 'a' }, { text: 'b' })]],
    ['empty children give an empty text', [p()], [p({ text: '' })]],
    ['a bare text becomes a paragraph', [{ text: 't', italic: true }], [p({ text: 't', italic: true })]],
    ['what is no node goes', [null, 5, 'x', { text: 5 }, { type: 'paragraph', children: 'x' }], []],
    ['no array gives nothing', { type: 'paragraph', children: [{ text: 'a' }] }, []],
  ])('%s', (_name, fragment, expected) => {
    expect(modelFragment(fragment)).toEqual(expected);
  });

  it('stops at a crafted depth instead of running out of stack', () => {
    let node: unknown = { text: 'deep' };
    for (let i = 0; i < 100_000; i += 1) node = { type: 'paragraph', children: [node] };
    expect(modelFragment([node])).toEqual([p({ text: '' })]);
  });
});
