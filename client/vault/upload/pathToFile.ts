// Turning a picked or dropped path into a file.
import { openHostFile } from '../../core/host/host';
import type { UploadSource } from './uploadSource';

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

/**
 * The file behind a path, read through the shell's local-file URL by slices (nothing is read here but
 * its size and type); the table's type wins over the one the host reports.
 */
export async function sourceFromPath(path: string, open: (path: string) => Promise<UploadSource> = openHostFile): Promise<UploadSource> {
  const file = await open(path);
  const name = fileNameFromPath(path);
  return { name, size: file.size, type: mediaTypeForName(name) ?? file.type, localPath: path, slice: (start, end) => file.slice(start, end) };
}
