import { createEditor, Editor, Transforms, type Descendant } from 'slate';
import { describe, expect, it } from 'vitest';
import { markForKey, toggleBlock, withNoteBehaviour } from './noteEditorCommands';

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
