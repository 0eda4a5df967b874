import { useCallback } from 'react';

// One object URL per blob, shared by every element that shows it and revoked when the last one goes.
const urls = new Map<Blob, { url: string; users: number }>();

function acquire(blob: Blob): string {
  const entry = urls.get(blob);
  if (entry) {
    entry.users += 1;
    return entry.url;
  }
  const url = URL.createObjectURL(blob);
  urls.set(blob, { url, users: 1 });
  return url;
}

function release(blob: Blob): void {
  const entry = urls.get(blob);
  if (!entry) return;
  entry.users -= 1;
  if (entry.users > 0) return;
  urls.delete(blob);
  URL.revokeObjectURL(entry.url);
}

/** A ref for an image or video that shows the blob (the address holds as long as the element does). */
export function useBlobSource(blob: Blob | undefined, suffix = '') {
  return useCallback(
    (element: HTMLImageElement | HTMLVideoElement | null) => {
      if (!element || !blob) return;
      element.src = `${acquire(blob)}${suffix}`;
      return () => release(blob);
    },
    [blob, suffix],
  );
}
