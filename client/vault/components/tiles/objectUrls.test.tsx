import { cleanup, render } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { useBlobSource } from './objectUrls';

afterEach(cleanup);

function Picture({ blob }: { blob: Blob }) {
  return <img ref={useBlobSource(blob)} alt="" />;
}

// Addresses stay kept from one test to the next: each test's are its own.
let tests = 0;

function addresses() {
  const prefix = `blob:test${tests++}/`;
  let next = 0;
  const live = new Set<string>();
  vi.spyOn(URL, 'createObjectURL').mockImplementation(() => {
    const url = `${prefix}${next++}`;
    live.add(url);
    return url;
  });
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => {
    live.delete(url);
  });
  return live;
}

const shownSource = (view: ReturnType<typeof render>) => view.container.querySelector('img')?.getAttribute('src');

it('a picture shown again after its element went gets the same address back', () => {
  const live = addresses();
  const blob = new Blob(['jpeg']);
  const first = render(<Picture blob={blob} />);
  const address = shownSource(first);
  first.unmount();
  expect(live.has(address ?? '')).toBe(true);
  expect(shownSource(render(<Picture blob={blob} />))).toBe(address);
  expect(URL.createObjectURL).toHaveBeenCalledTimes(1);
});

it('unused addresses are given up, the oldest first, once they hold more than 16 MiB; one in use never is', () => {
  const live = addresses();
  const MiB = 1024 * 1024;
  const inUse = new Blob([new Uint8Array(20 * MiB)]);
  const shown = render(<Picture blob={inUse} />);
  const [a, b, c] = [6, 6, 6].map((size) => new Blob([new Uint8Array(size * MiB)]));
  const unused = [a, b, c].map((blob) => {
    const view = render(<Picture blob={blob} />);
    const address = shownSource(view);
    view.unmount();
    return address;
  });
  // 18 MiB unused: the first one goes.
  expect(unused.map((address) => live.has(address ?? ''))).toEqual([false, true, true]);
  expect(live.has(shownSource(shown) ?? '')).toBe(true);
  // One larger than the whole allowance goes at once.
  const huge = render(<Picture blob={new Blob([new Uint8Array(17 * MiB)])} />);
  const hugeAddress = shownSource(huge);
  huge.unmount();
  expect(live.has(hugeAddress ?? '')).toBe(false);
});
