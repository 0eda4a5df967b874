import { describe, expect, it } from 'vitest';
import { openLocalFile, type Fetcher } from './localFile';

const URL_OF = 'talvo-file://localhost/home/ann/clip.mp4';

/** The host's local-file URL over `bytes`: HEAD gives size and type, one `bytes=a-b` range a 206. */
function fakeHost(bytes: Uint8Array<ArrayBuffer>, { type = 'video/mp4', tamper }: { type?: string; tamper?: (r: Response) => Response } = {}) {
  const requests: { method: string; range: string | null }[] = [];
  const fetcher: Fetcher = (_url, init) => {
    const method = init?.method ?? 'GET';
    const range = new Headers(init?.headers).get('Range');
    requests.push({ method, range });
    if (method === 'HEAD') {
      return Promise.resolve(new Response(null, { status: 200, headers: { 'Content-Length': String(bytes.length), 'Content-Type': type } }));
    }
    const match = range?.match(/^bytes=(\d+)-(\d+)$/);
    if (!match) return Promise.resolve(new Response(new Blob([bytes]), { status: 200, headers: { 'Content-Type': type } }));
    const first = Number(match[1]);
    const last = Math.min(Number(match[2]), bytes.length - 1);
    const answer = new Response(new Blob([bytes.slice(first, last + 1)]), {
      status: 206,
      headers: { 'Content-Type': type, 'Content-Range': `bytes ${first}-${last}/${bytes.length}` },
    });
    return Promise.resolve(tamper ? tamper(answer) : answer);
  };
  return { fetcher, requests };
}

const numbered = (size: number): Uint8Array<ArrayBuffer> => Uint8Array.from({ length: size }, (_, i) => (i * 7 + (i >> 8)) & 0xff);

describe('a local file read by ranges', () => {
  it('looks the size and type up without reading a byte', async () => {
    const host = fakeHost(numbered(5000));
    const file = await openLocalFile(URL_OF, 'clip.mp4', host.fetcher);
    expect([file.name, file.size, file.type]).toEqual(['clip.mp4', 5000, 'video/mp4']);
    expect(host.requests).toEqual([{ method: 'HEAD', range: null }]);
  });

  it.each([
    { start: 0, end: 1, range: 'bytes=0-0' },
    { start: 0, end: 4096, range: 'bytes=0-4095' },
    { start: 1000, end: 3500, range: 'bytes=1000-3499' },
    { start: 4999, end: 5000, range: 'bytes=4999-4999' },
    { start: 0, end: 5000, range: 'bytes=0-4999' },
  ])('bytes $start to $end come from one request for $range', async ({ start, end, range }) => {
    const source = numbered(5000);
    const host = fakeHost(source);
    const file = await openLocalFile(URL_OF, 'clip.mp4', host.fetcher);
    const slice = await file.slice(start, end);
    expect(new Uint8Array(await slice.arrayBuffer())).toEqual(source.slice(start, end));
    expect(host.requests.slice(1)).toEqual([{ method: 'GET', range }]);
  });

  it('an empty slice needs no request', async () => {
    const host = fakeHost(numbered(10));
    const file = await openLocalFile(URL_OF, 'clip.mp4', host.fetcher);
    expect((await file.slice(4, 4)).size).toBe(0);
    expect(host.requests).toHaveLength(1);
  });

  it.each([
    { what: 'past the end', start: 0, end: 11 },
    { what: 'backwards', start: 5, end: 4 },
    { what: 'negative', start: -1, end: 4 },
  ])('a slice $what is refused before any request', async ({ start, end }) => {
    const host = fakeHost(numbered(10));
    const file = await openLocalFile(URL_OF, 'clip.mp4', host.fetcher);
    await expect(file.slice(start, end)).rejects.toThrow(RangeError);
    expect(host.requests).toHaveLength(1);
  });

  it.each([
    { what: 'the whole file (Range ignored)', tamper: (r: Response) => new Response(r.body, { status: 200 }), error: '(200)' },
    { what: 'a short body', tamper: () => new Response(new Uint8Array(3), { status: 206 }), error: '3 of 100 bytes came' },
    {
      what: 'a file that changed size',
      tamper: (r: Response) => new Response(r.body, { status: 206, headers: { 'Content-Range': 'bytes 0-99/20000' } }),
      error: 'it changed while being read',
    },
    { what: 'a refusal', tamper: () => new Response(null, { status: 403 }), error: '(403)' },
  ])('a slice answered with $what rejects', async ({ tamper, error }) => {
    const file = await openLocalFile(URL_OF, 'clip.mp4', fakeHost(numbered(5000), { tamper }).fetcher);
    await expect(file.slice(0, 100)).rejects.toThrow(error);
  });

  it('a look-up the host refuses rejects with the name and status', async () => {
    const fetcher: Fetcher = () => Promise.resolve(new Response(null, { status: 404 }));
    await expect(openLocalFile(URL_OF, 'gone.mp4', fetcher)).rejects.toThrow('Could not read gone.mp4 (404)');
  });
});
