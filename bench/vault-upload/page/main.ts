// The page the benchmark drives: the interface layer's own upload engine with its own chunk sender
// (XMLHttpRequest); as references, one plain streaming POST of the same File, and the same chunk
// requests sent by a minimal loop (fetch, 4 in flight, nothing else).
import { chunkForm, chunkParameters, chunkRanges, chunkUrl } from '../../../client/vault/upload/chunkPlan';
import { UploadEngine } from '../../../client/vault/upload/uploadEngine';
import { browserFileSource } from '../../../client/vault/upload/uploadSource';
import { xhrChunkSender } from '../../../client/vault/upload/xhrChunkSender';

export interface ProtocolRun {
  ms: number;
  storageKey: string;
  progressWrites: number;
  lastPercent: number;
}

export interface WholeRun {
  ms: number;
  storedBytes: number;
}

export interface LoopRun {
  ms: number;
  /** The complete answer's storage key, when the loop completed the upload. */
  storageKey?: string;
}

export interface VaultUploadBench {
  takeFile(): number;
  uploadThroughProtocol(options: { vaultFilesUrl: string; fileId: string; name: string; token: string }): Promise<ProtocolRun>;
  loopChunks(options: { uploadUrl: string; completeUrl?: string; name: string; token: string }): Promise<LoopRun>;
  postWhole(options: { url: string; token: string }): Promise<WholeRun>;
  allocate(bytes: number): number;
  release(): void;
}

declare global {
  interface Window {
    vaultUploadBench: VaultUploadBench;
  }
}

let blob: File | undefined;
let ballast: Uint8Array | undefined;
let token = '';

// One engine for the page, as in the interface layer; only its complete request goes through fetch
// here instead of the shared service client (one bodiless PUT per transfer).
const engine = new UploadEngine({
  sendChunk: xhrChunkSender,
  async complete(url: string): Promise<unknown> {
    const answer = await fetch(url, { method: 'PUT', headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' } });
    if (!answer.ok) throw new Error(`complete answered ${answer.status}: ${await answer.text()}`);
    return answer.json();
  },
  freshAccessToken: () => Promise.resolve(token),
});

function theBlob(): File {
  if (!blob) throw new Error('takeFile first');
  return blob;
}

window.vaultUploadBench = {
  // The file the driver put into the file input: a File reads from disk by slices, as a picked or
  // dropped file does in the interface layer.
  takeFile(): number {
    const input = document.querySelector<HTMLInputElement>('#source');
    blob = input?.files?.[0];
    if (!blob) throw new Error('no file in the input');
    return blob.size;
  },

  async uploadThroughProtocol({ vaultFilesUrl, fileId, name, token: accessToken }): Promise<ProtocolRun> {
    token = accessToken;
    const bytes = theBlob();
    let progressWrites = 0;
    let lastPercent = -1;
    const errors: unknown[] = [];
    const started = performance.now();
    try {
      const result = await engine.transfer({
        accessToken,
        uploadUrl: `${vaultFilesUrl}/files/${fileId}/contents/`,
        completeUrl: `${vaultFilesUrl}/files/${fileId}/complete`,
        file: { source: browserFileSource(bytes), name, type: bytes.type, size: bytes.size, correlationId: crypto.randomUUID() },
        progress: {
          set(percent) {
            progressWrites++;
            lastPercent = percent;
          },
          remove() {},
        },
        reportException: (error) => errors.push(error),
      });
      return { ms: performance.now() - started, storageKey: result.storage_key, progressWrites, lastPercent };
    } catch (error) {
      throw new Error(`transfer failed: ${String(error)} ${errors.map(String).join('; ')}`);
    }
  },

  // The protocol's requests and nothing else: no slots, retries, progress or per-chunk state.
  async loopChunks({ uploadUrl, completeUrl, name, token: accessToken }): Promise<LoopRun> {
    const bytes = theBlob();
    const file = { name, type: bytes.type, size: bytes.size };
    const ranges = chunkRanges(bytes.size);
    const headers = { Authorization: `Bearer ${accessToken}` };
    let next = 0;
    const started = performance.now();
    const sender = async () => {
      while (next < ranges.length) {
        const range = ranges[next++];
        const parameters = chunkParameters(file, range, ranges.length);
        const body = chunkForm(bytes.slice(range.start, range.end), name, parameters);
        const answer = await fetch(chunkUrl(uploadUrl, parameters), { method: 'POST', headers, body });
        await answer.arrayBuffer();
        if (answer.status !== 200 && answer.status !== 201) throw new Error(`chunk ${range.number} answered ${answer.status}`);
      }
    };
    await Promise.all(Array.from({ length: 4 }, sender));
    if (!completeUrl) return { ms: performance.now() - started };
    const answer = await fetch(completeUrl, { method: 'PUT', headers: { ...headers, 'Content-Type': 'application/json' } });
    const result = (await answer.json()) as { storage_key?: string };
    if (!answer.ok) throw new Error(`complete answered ${answer.status}: ${JSON.stringify(result)}`);
    return { ms: performance.now() - started, storageKey: String(result.storage_key) };
  },

  async postWhole({ url, token: accessToken }): Promise<WholeRun> {
    const started = performance.now();
    const answer = await fetch(url, { method: 'POST', body: theBlob(), headers: { Authorization: `Bearer ${accessToken}` } });
    const body = (await answer.json()) as { size?: number };
    if (!answer.ok) throw new Error(`the sink answered ${answer.status}: ${JSON.stringify(body)}`);
    return { ms: performance.now() - started, storedBytes: body.size ?? -1 };
  },

  // Used once to tell this page's renderer process from any other.
  allocate(bytes: number): number {
    ballast = new Uint8Array(bytes).fill(1);
    return ballast.length;
  },
  release(): void {
    ballast = undefined;
    (globalThis as { gc?: () => void }).gc?.();
  },
};
