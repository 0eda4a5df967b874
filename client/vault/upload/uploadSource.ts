// Where an upload's bytes come from: a browser File or a local file of the desktop host. Either is
// read slice by slice as the chunks are sent, so a big file is never held whole.

export interface UploadSource {
  readonly name: string;
  readonly size: number;
  readonly type: string;
  /** A local file of the desktop host: its absolute path, which the host can upload by itself. */
  readonly localPath?: string;
  /** Bytes `start` up to `end` (exclusive). */
  slice(start: number, end: number): Promise<Blob>;
}

/** A picked or dropped browser File (its slices read from disk). */
export function browserFileSource(file: File): UploadSource {
  return { name: file.name, size: file.size, type: file.type, slice: (start, end) => Promise.resolve(file.slice(start, end)) };
}

/** Pictures are the files shown from their own bytes until the service has a thumbnail. */
export function isPictureType(type: string | undefined): boolean {
  return !!type && type.includes('image') && !type.includes('photoshop');
}

/** Bigger pictures are not read for a preview: their tile shows their kind until the thumbnail comes. */
export const PREVIEW_LIMIT = 32 * 1024 * 1024;

/** A picture's bytes for its preview; nothing for other files, which are not read before uploading. */
export async function previewBytes(source: UploadSource, type: string = source.type): Promise<Blob | undefined> {
  if (!isPictureType(type) || source.size > PREVIEW_LIMIT) return undefined;
  return source.slice(0, source.size);
}
