// How a file is cut into chunk requests for the storage services.

export const CHUNK_SIZE = 1_048_576;

export interface ChunkRange {
  /** 1-based, as the storage service numbers chunks. */
  number: number;
  start: number;
  /** Exclusive. */
  end: number;
}

/**
 * max(floor(size / 1 MiB), 1) chunks of 1 MiB, the last one reaching the end of the file, so it holds
 * between 1 MiB and 2 MiB − 1 bytes (or the whole of a file below 1 MiB).
 */
export function chunkRanges(size: number): ChunkRange[] {
  const count = Math.max(Math.floor(size / CHUNK_SIZE), 1);
  return Array.from({ length: count }, (_, k) => ({
    number: k + 1,
    start: k * CHUNK_SIZE,
    end: k === count - 1 ? size : Math.min(size, (k + 1) * CHUNK_SIZE),
  }));
}

/** The file size, "-", and the name with everything but letters, digits, "_" and "-" removed. */
export function resumableIdentifier(size: number, name: string): string {
  return `${size}-${name.replace(/[^A-Za-z0-9_-]/g, '')}`;
}

export interface ChunkFile {
  name: string;
  type: string;
  size: number;
}

/** The nine parameters of a chunk request, in the order they are sent. */
export function chunkParameters(file: ChunkFile, range: ChunkRange, totalChunks: number): [string, string][] {
  return [
    ['resumableChunkNumber', String(range.number)],
    ['resumableChunkSize', String(CHUNK_SIZE)],
    ['resumableCurrentChunkSize', String(range.end - range.start)],
    ['resumableTotalSize', String(file.size)],
    ['resumableType', file.type],
    ['resumableIdentifier', resumableIdentifier(file.size, file.name)],
    ['resumableFilename', file.name],
    ['resumableRelativePath', file.name],
    ['resumableTotalChunks', String(totalChunks)],
  ];
}

export function chunkUrl(uploadUrl: string, parameters: [string, string][]): string {
  return `${uploadUrl}?${parameters.map(([name, value]) => `${name}=${encodeURIComponent(value)}`).join('&')}`;
}

/**
 * The form body: the parameters as fields, then the chunk's bytes as "file" with no type of its own
 * (a slice without one, not a copy).
 */
export function chunkForm(bytes: Blob, name: string, parameters: [string, string][]): FormData {
  const form = new FormData();
  for (const [field, value] of parameters) form.append(field, value);
  form.append('file', bytes.type ? bytes.slice() : bytes, name);
  return form;
}
