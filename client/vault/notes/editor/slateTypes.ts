// The note document's nodes as the rich-text editor types them.
import type { BaseEditor, BaseRange } from 'slate';
import type { HistoryEditor } from 'slate-history';
import type { ReactEditor } from 'slate-react';
import type { Mark } from '../noteDocument';

export interface NoteSlateElement {
  type: string;
  checked?: boolean;
  url?: string;
  children: (NoteSlateElement | NoteSlateText)[];
}

export type NoteSlateText = { text: string } & Partial<Record<Mark, true>> & {
  /** Decorations, never stored: a found web address or a search match. */
  link?: string;
  highlight?: true;
};

declare module 'slate' {
  interface CustomTypes {
    Editor: BaseEditor & ReactEditor & HistoryEditor;
    Element: NoteSlateElement;
    Text: NoteSlateText;
    Range: BaseRange & { link?: string; highlight?: true };
  }
}
