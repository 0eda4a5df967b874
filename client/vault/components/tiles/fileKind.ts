// How a file is drawn: its kind (icon and preview) and the caption under its tile.
import { FILE_STATUS, mediaTypeOf, type VaultFile } from '../../vaultRecords';

export type FileKind =
  | 'malware'
  | 'pdf'
  | 'movie'
  | 'picture'
  | 'document'
  | 'spreadsheet'
  | 'presentation'
  | 'archive'
  | 'generic';

const DOCUMENT_TYPES = [
  'application/msword',
  'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  'application/docx',
];
const SPREADSHEET_TYPES = ['application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'application/xlsx'];
const PRESENTATION_TYPES = ['application/vnd.openxmlformats-officedocument.presentationml.presentation', 'application/pptx'];
const ARCHIVE_TYPES = ['application/zip', 'application/x-zip-compressed'];

/** Tested in order: the first rule that holds decides. */
export function fileKindOf(file: Pick<VaultFile, 'type' | 'content_type' | 'status'>): FileKind {
  const type = mediaTypeOf(file);
  if (file.status?.description === FILE_STATUS.quarantined || type === FILE_STATUS.quarantined) return 'malware';
  if (!type) return 'generic';
  if (type.includes('pdf')) return 'pdf';
  if (type.includes('video') || type.includes('mp4') || type.includes('mov')) return 'movie';
  if (type.includes('image') && !type.includes('photoshop')) return 'picture';
  if (DOCUMENT_TYPES.includes(type)) return 'document';
  if (SPREADSHEET_TYPES.includes(type)) return 'spreadsheet';
  if (PRESENTATION_TYPES.includes(type)) return 'presentation';
  if (ARCHIVE_TYPES.includes(type)) return 'archive';
  return 'generic';
}

// Their icons already say what they are, so the extension is left off the caption.
const CAPTION_WITHOUT_EXTENSION = [
  'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
  'application/vnd.openxmlformats-officedocument.presentationml.presentation',
  'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  'application/msword',
  'application/x-zip-compressed',
  'application/zip',
  FILE_STATUS.quarantined,
];

/** The text under a grid tile; picture tiles have none. */
export function tileCaption(file: Pick<VaultFile, 'name' | 'type' | 'content_type' | 'status'>): string | null {
  if (fileKindOf(file) === 'picture') return null;
  const name = file.name ?? '';
  const type = mediaTypeOf(file);
  if (type && CAPTION_WITHOUT_EXTENSION.includes(type)) {
    const dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.slice(0, dot);
  }
  return name;
}
