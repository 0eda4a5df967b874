import { uploadThroughHost } from '../../core/host/host';
import { CHUNK_SIZE, chunkRanges, resumableIdentifier } from './chunkPlan';
import type { FileSender } from './uploadEngine';

/** Sends a local file of the desktop host through the host's upload_file, with the engine's chunk plan. */
export const hostFileSender: FileSender = ({ uploadUrl, accessToken, file, path, storedChunks, onProgress, signal }) =>
  uploadThroughHost(
    {
      path,
      url: uploadUrl,
      accessToken,
      fileName: file.name,
      type: file.type,
      size: file.size,
      chunkSize: CHUNK_SIZE,
      totalChunks: chunkRanges(file.size).length,
      identifier: resumableIdentifier(file.size, file.name),
      ...(storedChunks.length ? { storedChunks } : {}),
    },
    onProgress,
    signal,
  );
