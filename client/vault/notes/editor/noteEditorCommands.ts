// The editor's own behaviour over the document model: block and mark toggles, Enter and Backspace
// in to-do and list items, links as inline elements, pastes reduced to the model, and never an
// editor without nodes.
import type { Descendant, Path, Point } from 'slate';
import { Editor, Element, Node, Range, Text, Transforms } from 'slate';
import { HistoryEditor } from 'slate-history';
import { modelFragment, type Mark } from '../noteDocument';
import './slateTypes';

export type BlockButton = 'bulleted-list' | 'check-list-item';

const isType = (type: string) => (node: Node) => Element.isElement(node) && node.type === type;

/** The lowest block around the cursor, when the selection is collapsed. */
function blockAtCursor(editor: Editor): [Element, Path] | undefined {
  if (!editor.selection || !Range.isCollapsed(editor.selection)) return undefined;
  const entry = Editor.above(editor, { match: (n) => Element.isElement(n) && Editor.isBlock(editor, n), mode: 'lowest' });
  return entry as [Element, Path] | undefined;
}

export function isBlockActive(editor: Editor, type: BlockButton): boolean {
  if (!editor.selection) return false;
  const [match] = Editor.nodes(editor, { at: Editor.unhangRange(editor, editor.selection), match: isType(type) });
  return match !== undefined;
}

export function toggleBlock(editor: Editor, type: BlockButton): void {
  const active = isBlockActive(editor, type);
  Editor.withoutNormalizing(editor, () => {
    Transforms.unwrapNodes(editor, { match: isType('bulleted-list'), split: true });
    const lowestBlocks = { match: (n: Node) => Element.isElement(n) && Editor.isBlock(editor, n) && !isType('bulleted-list')(n), mode: 'lowest' as const };
    if (active) {
      Transforms.setNodes(editor, { type: 'paragraph' }, lowestBlocks);
      Transforms.unsetNodes(editor, 'checked', lowestBlocks);
    } else if (type === 'bulleted-list') {
      Transforms.setNodes(editor, { type: 'list-item' }, lowestBlocks);
      Transforms.unsetNodes(editor, 'checked', lowestBlocks);
      Transforms.wrapNodes(editor, { type: 'bulleted-list', children: [] }, lowestBlocks);
    } else {
      Transforms.setNodes(editor, { type: 'check-list-item', checked: false }, lowestBlocks);
    }
  });
}

export function isMarkActive(editor: Editor, mark: Mark): boolean {
  return Editor.marks(editor)?.[mark] === true;
}

export function toggleMark(editor: Editor, mark: Mark): void {
  if (isMarkActive(editor, mark)) Editor.removeMark(editor, mark);
  else Editor.addMark(editor, mark, true);
}

/** The mark keys with Ctrl (the command key on macOS). */
export const MARK_KEYS: Record<string, Mark> = { b: 'bold', i: 'italic', u: 'underline', s: 'strikethrough' };

export function markForKey(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>, mac: boolean): Mark | undefined {
  if ((mac ? !event.metaKey : !event.ctrlKey) || event.altKey || event.shiftKey) return undefined;
  return MARK_KEYS[event.key.toLowerCase()];
}

function pointFits(editor: Editor, { path, offset }: Point): boolean {
  if (!Node.has(editor, path)) return false;
  const node = Node.get(editor, path);
  return Text.isText(node) && offset <= node.text.length;
}

/**
 * Shows another version of the document (saved elsewhere) in place of this one. It cannot be undone,
 * as the steps before it no longer apply; the cursor stays where it still fits, else goes to the end.
 */
export function replaceDocument(editor: Editor, document: Descendant[]): void {
  const { selection } = editor;
  HistoryEditor.withoutSaving(editor, () => {
    Editor.withoutNormalizing(editor, () => {
      for (let index = editor.children.length - 1; index >= 0; index -= 1) Transforms.removeNodes(editor, { at: [index] });
      Transforms.insertNodes(editor, document, { at: [0] });
    });
  });
  if (HistoryEditor.isHistoryEditor(editor)) editor.history = { undos: [], redos: [] };
  if (selection) Transforms.select(editor, pointFits(editor, selection.anchor) && pointFits(editor, selection.focus) ? selection : Editor.end(editor, []));
}

export function withNoteBehaviour(editor: Editor): Editor {
  const { isInline, insertBreak, deleteBackward, deleteFragment, insertFragment, insertFragmentData, normalizeNode } = editor;

  editor.isInline = (element) => element.type === 'link' || isInline(element);

  editor.insertBreak = () => {
    const block = blockAtCursor(editor);
    if (block?.[0].type !== 'check-list-item') {
      insertBreak();
      return;
    }
    Transforms.splitNodes(editor, { always: true, match: isType('check-list-item') });
    Transforms.setNodes(editor, { checked: false }, { match: isType('check-list-item') });
  };

  editor.deleteBackward = (unit) => {
    const block = blockAtCursor(editor);
    if (block && editor.selection) {
      const [node, path] = block;
      const atStart = Editor.isStart(editor, editor.selection.anchor, path);
      if (node.type === 'check-list-item' && atStart) {
        Transforms.setNodes(editor, { type: 'paragraph' }, { at: path });
        Transforms.unsetNodes(editor, 'checked', { at: path });
        return;
      }
      if (node.type === 'list-item' && Node.string(node) === '') {
        Editor.withoutNormalizing(editor, () => {
          Transforms.unwrapNodes(editor, { at: path, match: isType('bulleted-list'), split: true });
          Transforms.setNodes(editor, { type: 'paragraph' }, { match: isType('list-item') });
        });
        return;
      }
    }
    deleteBackward(unit);
  };

  editor.deleteFragment = (options) => {
    const { selection } = editor;
    if (options?.direction === 'backward' && selection && Range.isExpanded(selection) && Editor.string(editor, selection) === '') {
      Transforms.removeNodes(editor, { at: selection, hanging: true, match: (n) => Element.isElement(n) && Editor.isBlock(editor, n), mode: 'highest' });
      return;
    }
    deleteFragment(options);
  };

  // A copied fragment can carry any node, field or decoration (a link target hidden behind other
  // text among them): what is pasted or dropped keeps only what the toolbar makes.
  editor.insertFragment = (fragment, options) => insertFragment(modelFragment(fragment), options);

  // A fragment that cannot be decoded is pasted as the plain text beside it.
  editor.insertFragmentData = (data) => {
    try {
      return insertFragmentData(data);
    } catch {
      return false;
    }
  };

  editor.normalizeNode = (entry, options) => {
    const [node, path] = entry;
    if (path.length === 0 && Editor.isEditor(node) && node.children.length === 0) {
      Transforms.insertNodes(editor, { type: 'paragraph', children: [{ text: '' }] }, { at: [0], select: true });
      return;
    }
    // A list without items is no list.
    if (Element.isElement(node) && node.type === 'bulleted-list' && node.children.every((child) => !Element.isElement(child))) {
      Transforms.setNodes(editor, { type: 'paragraph' }, { at: path });
      return;
    }
    normalizeNode(entry, options);
  };

  return editor;
}
