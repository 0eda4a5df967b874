// The one upload engine of the interface layer: its slots and its restart budget are shared by every
// vault and workspace upload since start. In a browser every file goes chunk by chunk through XHR.
import { JSON_HEADERS, httpClient } from '../../core/http/httpClient';
import { authService } from '../../identity/api/authService';
import { hostFileSender } from './hostFileSender';
import { UploadEngine } from './uploadEngine';
import { xhrChunkSender } from './xhrChunkSender';

/** The complete request goes through the shared client (bearer token and refresh). */
async function completeUpload(url: string): Promise<unknown> {
  return (await httpClient.put<unknown>(url, null, { headers: JSON_HEADERS })).data;
}

export const uploadEngine = new UploadEngine({
  sendChunk: xhrChunkSender,
  // Files picked or dropped in the desktop window carry a host path: the host sends those itself.
  sendFile: hostFileSender,
  complete: completeUpload,
  freshAccessToken: () => authService.getFreshAccessToken(),
});
