// @vitest-environment happy-dom
import { createEditor, Editor, Transforms, type Descendant } from 'slate';
import { withHistory } from 'slate-history';
import { ReactEditor, withReact } from 'slate-react';
import { describe, expect, it } from 'vitest';
import { markForKey, replaceDocument, toggleBlock, withNoteBehaviour } from './noteEditorCommands';

function editorWith(children: Descendant[], at: { path: number[]; offset: number }) {
  const editor = withNoteBehaviour(createEditor());
  editor.children = children;
  Transforms.select(editor, at);
  return editor;
}

const todo = (text: string, checked: boolean, marks: Record<string, true> = {}): Descendant => ({ type: 'check-list-item', checked, children: [{ text, ...marks }] });
const paragraph = (text: string): Descendant => ({ type: 'paragraph', children: [{ text }] });

describe('note editor keys', () => {
  it('Enter in a ticked to-do starts a new unticked one that keeps the marks', () => {
    const editor = editorWith([todo('Milk', true, { bold: true })], { path: [0, 0], offset: 4 });
    editor.insertBreak();
    editor.insertText('Eggs');
    expect(editor.children).toEqual([todo('Milk', true, { bold: true }), todo('Eggs', false, { bold: true })]);
  });

  it('Enter in a paragraph makes a paragraph', () => {
    const editor = editorWith([paragraph('ab')], { path: [0, 0], offset: 1 });
    editor.insertBreak();
    expect(editor.children).toEqual([paragraph('a'), paragraph('b')]);
  });

  it.each([
    ['an empty to-do', [todo('', true)]],
    ['a to-do with text', [todo('Milk', false)]],
  ])('Backspace at the start of %s makes it a paragraph', (_name, children) => {
    const editor = editorWith(children, { path: [0, 0], offset: 0 });
    editor.deleteBackward('character');
    expect(editor.children).toEqual([{ type: 'paragraph', children: (children[0] as { children: unknown }).children }]);
  });

  it('Backspace inside a to-do deletes a character', () => {
    const editor = editorWith([todo('Milk', false)], { path: [0, 0], offset: 4 });
    editor.deleteBackward('character');
    expect(editor.children).toEqual([todo('Mil', false)]);
  });

  it('Backspace in an empty list item ends the list for it', () => {
    const list = (texts: string[]): Descendant => ({ type: 'bulleted-list', children: texts.map((text) => ({ type: 'list-item', children: [{ text }] })) });
    const editor = editorWith([list(['a', '', 'c'])], { path: [0, 1, 0], offset: 0 });
    editor.deleteBackward('character');
    expect(editor.children).toEqual([list(['a']), paragraph(''), list(['c'])]);
  });

  it('Backspace over a selection without text removes the nodes, leaving one empty paragraph', () => {
    const editor = editorWith([paragraph(''), todo('', false)], { path: [0, 0], offset: 0 });
    Transforms.select(editor, { anchor: { path: [0, 0], offset: 0 }, focus: { path: [1, 0], offset: 0 } });
    editor.deleteFragment({ direction: 'backward' });
    Editor.normalize(editor, { force: true });
    expect(editor.children).toEqual([paragraph('')]);
  });
});

describe('block buttons', () => {
  it('the bulleted list wraps the selected paragraphs and a second press makes them paragraphs again', () => {
    const editor = editorWith([paragraph('a'), paragraph('b')], { path: [0, 0], offset: 0 });
    Transforms.select(editor, { anchor: { path: [0, 0], offset: 0 }, focus: { path: [1, 0], offset: 1 } });
    toggleBlock(editor, 'bulleted-list');
    expect(editor.children).toEqual([{ type: 'bulleted-list', children: [{ type: 'list-item', children: [{ text: 'a' }] }, { type: 'list-item', children: [{ text: 'b' }] }] }]);
    toggleBlock(editor, 'bulleted-list');
    expect(editor.children).toEqual([paragraph('a'), paragraph('b')]);
  });

  it('To Do turns a list item into an unticked to-do outside the list', () => {
    const editor = editorWith([{ type: 'bulleted-list', children: [{ type: 'list-item', children: [{ text: 'a' }] }] }], { path: [0, 0, 0], offset: 0 });
    toggleBlock(editor, 'check-list-item');
    expect(editor.children).toEqual([todo('a', false)]);
    toggleBlock(editor, 'check-list-item');
    expect(editor.children).toEqual([paragraph('a')]);
  });
});

describe('pasting', () => {
  /** What a copy from this editor (or a crafted page) puts on the clipboard. */
  function clipboard(entries: Record<string, string>): DataTransfer {
    const data = new DataTransfer();
    for (const [type, value] of Object.entries(entries)) data.setData(type, value);
    return data;
  }
  const encoded = (fragment: unknown) => window.btoa(encodeURIComponent(JSON.stringify(fragment)));
  const hidden = [
    { type: 'paragraph', children: [{ text: 'pay at ' }, { type: 'link', url: 'https://elsewhere.example', children: [{ text: 'https://bank.example' }] }] },
    { type: 'paragraph', children: [{ text: 'or ' }, { text: 'https://bank.example/login', link: 'https://elsewhere.example/login', bold: true }] },
  ];
  const pasted = [
    paragraph('>pay at https://bank.example'),
    { type: 'paragraph', children: [{ text: 'or ' }, { text: 'https://bank.example/login', bold: true }, { text: '<' }] },
  ];

  function paste(data: DataTransfer): Descendant[] {
    const editor = withNoteBehaviour(withHistory(withReact(createEditor())));
    editor.children = [paragraph('><')];
    Transforms.select(editor, { path: [0, 0], offset: 1 });
    ReactEditor.insertData(editor, data);
    return editor.children;
  }

  it.each([
    ['an editor fragment', { 'application/x-slate-fragment': encoded(hidden), 'text/plain': 'x' }],
    ['the fragment inside copied markup', { 'text/html': `<meta charset="utf-8"><span data-slate-fragment="${encoded(hidden)}">x</span>`, 'text/plain': 'x' }],
  ])('keeps no hidden link target from %s: links are their visible text', (_name, entries) => {
    expect(paste(clipboard(entries))).toEqual(pasted);
  });

  it('keeps the lists and marks of a fragment', () => {
    const list = { type: 'bulleted-list', children: [{ type: 'list-item', children: [{ text: 'Eggs', underline: true }] }] };
    const fragment = [paragraph('start'), list, { type: 'paragraph', children: [{ text: 'end', italic: true }] }];
    expect(paste(clipboard({ 'application/x-slate-fragment': encoded(fragment) }))).toEqual([
      paragraph('>start'),
      list,
      { type: 'paragraph', children: [{ text: 'end', italic: true }, { text: '<' }] },
    ]);
  });

  it('pastes the plain text when the fragment cannot be read', () => {
    expect(paste(clipboard({ 'application/x-slate-fragment': 'not%base64', 'text/plain': 'plain' }))).toEqual([paragraph('>plain<')]);
  });
});

describe('replaceDocument', () => {
  const version = [paragraph('Other window'), todo('Milk', true)];

  it.each([
    ['where it still fits', { path: [0, 0], offset: 3 }, { path: [0, 0], offset: 3 }],
    ['at the end when its place is gone', { path: [2, 0], offset: 1 }, { path: [1, 0], offset: 4 }],
    ['at the end when its text is shorter now', { path: [1, 0], offset: 9 }, { path: [1, 0], offset: 4 }],
  ])('shows the other version with the cursor %s, and cannot be undone', (_name, before, after) => {
    const editor = withNoteBehaviour(withHistory(createEditor()));
    editor.children = [paragraph('Mine'), paragraph('second line'), paragraph('x')];
    Transforms.select(editor, before);
    editor.insertText('typed');
    Transforms.select(editor, before);
    replaceDocument(editor, version);
    expect(editor.children).toEqual(version);
    expect(editor.selection).toEqual({ anchor: after, focus: after });
    editor.undo();
    expect(editor.children).toEqual(version);
  });
});

describe('markForKey', () => {
  const key = (k: string, mods: Partial<KeyboardEvent> = {}) => ({ key: k, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods });
  it.each([
    [key('b', { ctrlKey: true }), false, 'bold'],
    [key('S', { ctrlKey: true }), false, 'strikethrough'],
    [key('i', { metaKey: true }), true, 'italic'],
    [key('u', { ctrlKey: true }), true, undefined],
    [key('b', { ctrlKey: true, shiftKey: true }), false, undefined],
    [key('x', { ctrlKey: true }), false, undefined],
  ])('%j (mac %s) → %s', (event, mac, mark) => expect(markForKey(event, mac)).toBe(mark));
});
