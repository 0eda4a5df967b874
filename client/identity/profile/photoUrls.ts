// One display address per fetched photo: every avatar of a user shares it while the image is unchanged,
// and it is released when a new image replaces it or the cached photo goes away.

export interface ObjectUrls {
  create(blob: Blob): string;
  revoke(url: string): void;
}

const browserUrls: ObjectUrls = {
  create: (blob) => URL.createObjectURL(blob),
  revoke: (url) => URL.revokeObjectURL(url),
};

export class PhotoUrlCache {
  private readonly entries = new Map<string, { blob: Blob; url: string }>();

  constructor(private readonly urls: ObjectUrls = browserUrls) {}

  urlFor(key: string, blob: Blob): string {
    const entry = this.entries.get(key);
    if (entry?.blob === blob) return entry.url;
    if (entry) this.urls.revoke(entry.url);
    const url = this.urls.create(blob);
    this.entries.set(key, { blob, url });
    return url;
  }

  release(key: string): void {
    const entry = this.entries.get(key);
    if (!entry) return;
    this.urls.revoke(entry.url);
    this.entries.delete(key);
  }
}
