import { describe, expect, it } from 'vitest';
import { PhotoUrlCache } from './photoUrls';

function fakeUrls() {
  let next = 0;
  const live = new Set<string>();
  return {
    live,
    urls: {
      create: () => {
        const url = `blob:${(next += 1)}`;
        live.add(url);
        return url;
      },
      revoke: (url: string) => live.delete(url),
    },
  };
}

describe('photo display addresses', () => {
  it('reuses one address per image and replaces it when the image changes', () => {
    const { live, urls } = fakeUrls();
    const cache = new PhotoUrlCache(urls);
    const first = new Blob(['a']);
    const url = cache.urlFor('me', first);
    expect(cache.urlFor('me', first)).toBe(url);
    expect(live.size).toBe(1);

    const second = new Blob(['b']);
    const newUrl = cache.urlFor('me', second);
    expect(newUrl).not.toBe(url);
    expect([...live]).toEqual([newUrl]);
  });

  it('keeps users apart and releases them', () => {
    const { live, urls } = fakeUrls();
    const cache = new PhotoUrlCache(urls);
    cache.urlFor('me', new Blob(['a']));
    cache.urlFor('42', new Blob(['b']));
    expect(live.size).toBe(2);
    cache.release('42');
    expect(live.size).toBe(1);
    cache.release('unknown');
    cache.release('me');
    expect(live.size).toBe(0);
  });
});
