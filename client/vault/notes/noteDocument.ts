// The document stored in a note's `content`: the JSON text of an array of top-level nodes.

export type Mark = 'bold' | 'italic' | 'underline' | 'strikethrough';

const MARKS: readonly string[] = ['bold', 'italic', 'underline', 'strikethrough'] satisfies Mark[];

export type NoteText = { text: string } & Partial<Record<Mark, true>>;

export interface NoteElement {
  type: string;
  checked?: boolean;
  url?: string;
  children: NoteNode[];
}

export type NoteNode = NoteElement | NoteText;

export type NoteDocument = NoteElement[];

export type LoadedDocument =
  | { readable: true; document: NoteDocument }
  /** The content is no document of the model: shown as its plain text, stored again only when the user edits it. */
  | { readable: false; document: NoteDocument };

export const emptyDocument = (): NoteDocument => [{ type: 'paragraph', children: [{ text: '' }] }];

export function isElement(node: unknown): node is NoteElement {
  return typeof node === 'object' && node !== null && Array.isArray((node as { children?: unknown }).children);
}

function isText(node: unknown): node is NoteText {
  return typeof node === 'object' && node !== null && typeof (node as { text?: unknown }).text === 'string';
}

function parseJson(content: string): unknown {
  try {
    return JSON.parse(content);
  } catch {
    return undefined;
  }
}

/** The older form: an object with a `blocks` array of `{text}`. */
function blockTexts(value: unknown): string[] | undefined {
  const blocks = (value as { blocks?: unknown } | null)?.blocks;
  if (!Array.isArray(blocks)) return undefined;
  return blocks.map((block) => (isText(block) ? block.text : ''));
}

/** Top-level nodes, or the texts of the older form's blocks; nothing for empty or unreadable content. */
function readContent(content: string | null | undefined): { nodes: unknown[] } | { blocks: string[] } | null {
  if (!content) return null;
  const value = parseJson(content);
  if (Array.isArray(value)) return { nodes: value };
  const blocks = blockTexts(value);
  return blocks ? { blocks } : null;
}

/** The text of a node's leaves as shown (inline elements included). */
function plainText(node: unknown): string {
  if (isText(node)) return node.text;
  if (isElement(node)) return node.children.map(plainText).join('');
  return '';
}

const paragraphsOf = (lines: string[]): NoteDocument => lines.map((text) => ({ type: 'paragraph', children: [{ text }] }));

const ELEMENT_KEYS: ReadonlySet<string> = new Set(['type', 'children', 'checked', 'url']);
const LISTS: ReadonlySet<string> = new Set(['bulleted-list', 'numbered-list']);
// A block holds texts and links, or (a list) blocks that hold them.
const MAX_BLOCK_DEPTH = 2;

function isModelText(node: unknown): node is NoteText {
  return isText(node) && Object.entries(node).every(([key, value]) => key === 'text' || (MARKS.includes(key) && value === true));
}

function isModelElement(node: unknown): node is NoteElement {
  if (!isElement(node) || typeof node.type !== 'string' || node.children.length === 0) return false;
  const { checked, url } = node as { checked?: unknown; url?: unknown };
  return Object.keys(node).every((key) => ELEMENT_KEYS.has(key)) && (checked === undefined || typeof checked === 'boolean') && (url === undefined || typeof url === 'string');
}

const isLink = (node: unknown) => isModelElement(node) && node.type === 'link' && node.children.every(isModelText);
const isInline = (node: unknown) => isModelText(node) || isLink(node);

function isBlock(node: unknown, depth: number): boolean {
  if (!isModelElement(node) || node.type === 'link') return false;
  if (node.children.every(isInline)) return true;
  return depth < MAX_BLOCK_DEPTH && node.children.every((child) => isBlock(child, depth + 1));
}

/**
 * Whether a parsed `content` is a document of this model that the editor can open: blocks with
 * children, texts with their marks set to true, links inline, and no field the model does not have.
 */
export function isNoteDocument(value: unknown): value is NoteDocument {
  return Array.isArray(value) && value.length > 0 && value.every((node) => isBlock(node, 1));
}

/** A text with its marks that are set, and nothing else. */
function modelText(node: NoteText): NoteText {
  const text: NoteText = { text: node.text };
  for (const mark of MARKS as Mark[]) if (node[mark] === true) text[mark] = true;
  return text;
}

// Deeper than any document of the model; a crafted fragment stops here.
const MAX_FRAGMENT_DEPTH = 8;

/** The texts under a node in reading order: inner elements (links too) give way to their texts. */
function textsOf(node: unknown, depth = 0): NoteText[] {
  if (isText(node)) return [modelText(node)];
  if (!isElement(node) || depth > MAX_FRAGMENT_DEPTH) return [];
  return node.children.flatMap((child) => textsOf(child, depth + 1));
}

function inlineOf(node: unknown): NoteText[] {
  const texts = textsOf(node);
  return texts.length > 0 ? texts : [{ text: '' }];
}

function listItemsOf(node: NoteElement, depth: number): NoteElement[] {
  return node.children.flatMap((child) =>
    isElement(child) && LISTS.has(child.type) && depth < MAX_FRAGMENT_DEPTH ? listItemsOf(child, depth + 1) : [{ type: 'list-item', children: inlineOf(child) }],
  );
}

function modelBlocks(node: unknown): NoteElement[] {
  if (isText(node)) return [{ type: 'paragraph', children: [modelText(node)] }];
  if (!isElement(node)) return [];
  if (LISTS.has(node.type)) {
    const items = listItemsOf(node, 0);
    return items.length > 0 ? [{ type: 'bulleted-list', children: items }] : [];
  }
  if (node.type === 'list-item') return [{ type: 'bulleted-list', children: [{ type: 'list-item', children: inlineOf(node) }] }];
  if (node.type === 'check-list-item') return [{ type: 'check-list-item', checked: node.checked === true, children: inlineOf(node) }];
  return [{ type: 'paragraph', children: inlineOf(node) }];
}

/**
 * Pasted or dropped nodes reduced to the toolbar's own: paragraphs, bulleted lists of items, to-do
 * items and texts with the four marks. Links become their visible text, in which web addresses are
 * found as in any typed text, so no target can hide behind other words.
 */
export function modelFragment(fragment: unknown): NoteDocument {
  return Array.isArray(fragment) ? fragment.flatMap(modelBlocks) : [];
}

/** What the editor opens: the parsed document, or one empty paragraph for an empty note. */
export function loadDocument(content: string | null | undefined): LoadedDocument {
  if (!content) return { readable: true, document: emptyDocument() };
  const value = parseJson(content);
  if (isNoteDocument(value)) return { readable: true, document: value };
  const lines = blockTexts(value) ?? content.split('\n');
  return { readable: false, document: lines.length > 0 ? paragraphsOf(lines) : emptyDocument() };
}

function nodeText(node: unknown): string {
  if (!isElement(node)) return plainText(node);
  const blocks = node.children.filter((child) => isElement(child) && child.type !== 'link');
  return blocks.length > 0 ? blocks.map(plainText).join(',') : plainText(node);
}

/**
 * The lower-cased text searched and cut into sentences: per top-level node the text of its children,
 * the items of a list joined by commas; the nodes joined by blanks.
 */
export function noteText(content: string | null | undefined): string {
  const read = readContent(content);
  const parts = read === null ? [] : 'nodes' in read ? read.nodes.map(nodeText) : read.blocks;
  return parts.join(' ').trim().toLowerCase();
}

const PREVIEW_LENGTH = 45;

function firstText(node: unknown): string {
  if (isElement(node) && node.type === 'link' && plainText(node) === '') return node.url ?? '';
  const text = plainText(node);
  if (text !== '' || !isElement(node)) return text;
  for (const child of node.children) {
    const found = firstText(child);
    if (found) return found;
  }
  return '';
}

/** The list's second line: the first non-empty text of the document (a list's items in turn), at most 45 characters. */
export function previewLine(content: string | null | undefined): string {
  const read = readContent(content);
  let texts: string[] = [];
  if (read && 'nodes' in read) {
    texts = read.nodes.flatMap((node) => (isElement(node) && node.type === 'bulleted-list' ? node.children : [node])).map(firstText);
  } else if (read) texts = read.blocks;
  return (texts.find((text) => text.trim() !== '') ?? '').slice(0, PREVIEW_LENGTH);
}

/** The stored text of a document. */
export function serialiseDocument(document: NoteDocument): string {
  return JSON.stringify(document);
}
