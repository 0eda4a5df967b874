// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import type { TalvoHost } from './bridge';
import { uploadThroughHost, type HostUpload } from './host';

/** A bridge whose upload_file settles when the test says, with the listeners it holds visible. */
function installHost() {
  const invoked: { command: string; args: Record<string, unknown> }[] = [];
  const listeners = new Set<(payload: unknown) => void>();
  let settle!: { resolve: (value: null) => void; reject: (reason: string) => void };
  const running = new Promise<null>((resolve, reject) => {
    settle = { resolve, reject };
  });
  const host = {
    invoke: (command: string, args: Record<string, unknown> = {}) => {
      invoked.push({ command, args });
      if (command === 'upload_file') return running;
      if (command === 'cancel_upload') settle.reject('upload cancelled');
      return Promise.resolve(null);
    },
    listen: (event: string, callback: (payload: unknown) => void) => {
      if (event !== 'upload://progress') return () => undefined;
      listeners.add(callback);
      return () => listeners.delete(callback);
    },
  } as unknown as TalvoHost;
  window.__TALVO_HOST__ = host;
  const emit = (payload: unknown) => listeners.forEach((listener) => listener(payload));
  return { invoked, listeners, finish: () => settle.resolve(null), emit };
}

const upload: HostUpload = {
  path: '/home/ann/Desktop/clip.mp4',
  url: 'http://127.0.0.1:8600/vault-files/files/7/contents/',
  accessToken: 'token',
  fileName: 'clip.mp4',
  type: 'video/mp4',
  size: 3_000_000,
  chunkSize: 1_048_576,
  totalChunks: 2,
  identifier: '3000000-clipmp4',
};

afterEach(() => {
  delete window.__TALVO_HOST__;
});

describe('an upload sent by the host', () => {
  it('passes the upload under a fresh id, reports only its own progress and stops listening when done', async () => {
    const host = installHost();
    const seen: [number, number][] = [];
    const done = uploadThroughHost(upload, (stored, sending) => seen.push([stored, sending]));
    const [call] = host.invoked;
    expect(call.command).toBe('upload_file');
    expect(call.args).toEqual({ uploadId: expect.stringMatching(/^[0-9a-f-]{36}$/) as unknown, ...upload });
    const id = call.args.uploadId;
    host.emit({ uploadId: 'another', stored: 5, sending: 5, total: 10 });
    host.emit({ uploadId: id, stored: 1_048_576, sending: 4096, total: upload.size });
    host.finish();
    await done;
    expect(seen).toEqual([[1_048_576, 4096]]);
    expect(host.listeners.size).toBe(0);
  });

  it('an aborted signal cancels that upload, which rejects with the host text as an Error', async () => {
    const host = installHost();
    const controller = new AbortController();
    const done = uploadThroughHost(upload, () => undefined, controller.signal);
    controller.abort();
    await expect(done).rejects.toThrow('upload cancelled');
    expect(host.invoked.map((c) => [c.command, c.args.uploadId])).toEqual([
      ['upload_file', host.invoked[0].args.uploadId],
      ['cancel_upload', host.invoked[0].args.uploadId],
    ]);
    expect(host.listeners.size).toBe(0);
  });

  it('outside the desktop shell it is refused', async () => {
    await expect(uploadThroughHost(upload, () => undefined)).rejects.toThrow('only available in the desktop application');
  });
});
