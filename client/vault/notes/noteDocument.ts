// The document stored in a note's `content`: the JSON text of an array of top-level nodes.

export type Mark = 'bold' | 'italic' | 'underline' | 'strikethrough';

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
  /** The content is no node array: shown as its plain text, stored again only when the user edits it. */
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

/** What the editor opens: the parsed document, or one empty paragraph for an empty note. */
export function loadDocument(content: string | null | undefined): LoadedDocument {
  if (!content) return { readable: true, document: emptyDocument() };
  const value = parseJson(content);
  if (Array.isArray(value) && value.length > 0 && value.every(isElement)) return { readable: true, document: value };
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
