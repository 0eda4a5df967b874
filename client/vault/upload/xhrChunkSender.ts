import type { ChunkSender } from './uploadEngine';

const aborted = () => new DOMException('The chunk request was aborted', 'AbortError');

/**
 * Sends one chunk request with XMLHttpRequest, which reports the bytes sent. Only the bearer header is
 * set (the multipart boundary is the browser's); no credentials, no time-out. The abort listener goes
 * when the request settles: a long upload's signal outlives thousands of chunks.
 */
export const xhrChunkSender: ChunkSender = ({ url, accessToken, body, onProgress, signal }) =>
  new Promise<number>((resolve, reject) => {
    if (signal.aborted) {
      reject(aborted());
      return;
    }
    const xhr = new XMLHttpRequest();
    const abort = () => xhr.abort();
    const settle = (outcome: () => void) => () => {
      signal.removeEventListener('abort', abort);
      outcome();
    };
    xhr.open('POST', url, true);
    xhr.withCredentials = false;
    xhr.setRequestHeader('Authorization', `Bearer ${accessToken}`);
    xhr.upload.addEventListener('progress', (event) => {
      if (event.lengthComputable && event.total > 0) onProgress(event.loaded / event.total);
    });
    xhr.addEventListener('load', settle(() => resolve(xhr.status)));
    xhr.addEventListener('error', settle(() => resolve(0)));
    xhr.addEventListener('abort', settle(() => reject(aborted())));
    signal.addEventListener('abort', abort, { once: true });
    xhr.send(body);
  });
