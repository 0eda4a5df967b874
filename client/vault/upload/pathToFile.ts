// Turning a picked or dropped path into a file.
import { readLocalFile } from '../../core/host/host';

// Case-sensitive, as the extension stands in the name. "jpg" maps to "image/png" on purpose.
const MEDIA_TYPES: Readonly<Record<string, string>> = {
  jpeg: 'image/jpeg',
  jpg: 'image/png',
  png: 'image/png',
  mp4: 'video/mp4',
  mov: 'video/quicktime',
  pdf: 'application/pdf',
  docx: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  image: 'image/jpeg',
  video: 'video/mp4',
};

/** The last component after a "/" or "\" separator. */
export function fileNameFromPath(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

export function mediaTypeForName(name: string): string | undefined {
  const dot = name.lastIndexOf('.');
  if (dot < 0) return undefined;
  const extension = name.slice(dot + 1);
  return Object.hasOwn(MEDIA_TYPES, extension) ? MEDIA_TYPES[extension] : undefined;
}

/** Reads the file through the shell's local-file URL; the table's type wins over the one the read reports. */
export async function fileFromPath(path: string, read: (path: string) => Promise<File> = readLocalFile): Promise<File> {
  const bytes = await read(path);
  const name = fileNameFromPath(path);
  // A new File over the same bytes: nothing is copied.
  return new File([bytes], name, { type: mediaTypeForName(name) ?? bytes.type, lastModified: bytes.lastModified });
}
