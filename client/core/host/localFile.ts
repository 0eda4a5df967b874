// A local file of the host read by byte ranges through its local-file URL, so that a big file is never
// held whole in the web process: one size look-up, then one Range request per slice asked for.

/** What the reading needs of `fetch`; a stand-in in tests. */
export type Fetcher = (url: string, init?: RequestInit) => Promise<Response>;

export interface LocalFile {
  /** The last component of the path. */
  readonly name: string;
  readonly size: number;
  /** The media type the host reports (from the content's signature, else the extension). */
  readonly type: string;
  /** Bytes `start` up to `end` (exclusive); rejects unless exactly those bytes came. */
  slice(start: number, end: number): Promise<Blob>;
}

export function baseName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

export function unreadable(name: string, why: string | number): Error {
  return new Error(`Could not read ${name} (${why})`);
}

/** The total of `Content-Range: bytes a-b/total`; undefined when absent or unknown ("*"). */
function rangeTotal(header: string | null): number | undefined {
  const total = header?.match(/\/(\d+)\s*$/)?.[1];
  return total === undefined ? undefined : Number(total);
}

/** Looks the file up (HEAD: size and type, no bytes) and returns a reader of its slices. */
export async function openLocalFile(url: string, name: string, fetcher: Fetcher = fetch): Promise<LocalFile> {
  const head = await fetcher(url, { method: 'HEAD' });
  if (!head.ok) throw unreadable(name, head.status);
  const size = Number(head.headers.get('Content-Length'));
  if (!Number.isSafeInteger(size) || size < 0) throw unreadable(name, 'no size');
  const type = head.headers.get('Content-Type') ?? '';

  const slice = async (start: number, end: number): Promise<Blob> => {
    if (!(Number.isSafeInteger(start) && Number.isSafeInteger(end) && start >= 0 && start <= end && end <= size)) {
      throw new RangeError(`bytes ${start}-${end} are outside ${name} (${size} bytes)`);
    }
    if (start === end) return new Blob([], { type });
    const answer = await fetcher(url, { headers: { Range: `bytes=${start}-${end - 1}` } });
    // A 200 would be the whole file, which is what reading by slices avoids.
    if (answer.status !== 206) throw unreadable(name, answer.status);
    const total = rangeTotal(answer.headers.get('Content-Range'));
    if (total !== undefined && total !== size) throw unreadable(name, 'it changed while being read');
    const bytes = await answer.blob();
    if (bytes.size !== end - start) throw unreadable(name, `${bytes.size} of ${end - start} bytes came`);
    return bytes;
  };
  return { name, size, type, slice };
}
