import type { ChunkSender } from './uploadEngine';

/**
 * Sends one chunk request with XMLHttpRequest, which reports the bytes sent. Only the bearer header is
 * set (the multipart boundary is the browser's); no credentials, no time-out.
 */
export const xhrChunkSender: ChunkSender = ({ url, accessToken, body, onProgress, signal }) =>
  new Promise<number>((resolve, reject) => {
    if (signal.aborted) {
      reject(new DOMException('The chunk request was aborted', 'AbortError'));
      return;
    }
    const xhr = new XMLHttpRequest();
    xhr.open('POST', url, true);
    xhr.withCredentials = false;
    xhr.setRequestHeader('Authorization', `Bearer ${accessToken}`);
    xhr.upload.addEventListener('progress', (event) => {
      if (event.lengthComputable && event.total > 0) onProgress(event.loaded / event.total);
    });
    xhr.addEventListener('load', () => resolve(xhr.status));
    xhr.addEventListener('error', () => resolve(0));
    xhr.addEventListener('abort', () => reject(new DOMException('The chunk request was aborted', 'AbortError')));
    signal.addEventListener('abort', () => xhr.abort(), { once: true });
    xhr.send(body);
  });
