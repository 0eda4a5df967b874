import { act, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { lateModule, useLateModule, type LateModule } from './lateModule';

afterEach(() => document.body.replaceChildren());

it('imports once for every caller, tells its listeners, and tries a failed import again', async () => {
  const importModule = vi.fn<() => Promise<{ answer: number }>>()
    .mockRejectedValueOnce(new Error('offline'))
    .mockResolvedValue({ answer: 42 });
  const late = lateModule(importModule);
  const listener = vi.fn();
  late.subscribe(listener);

  await expect(late.load()).rejects.toThrow('offline');
  expect(late.current()).toBeUndefined();
  expect(listener).not.toHaveBeenCalled();

  const [first, second] = await Promise.all([late.load(), late.load()]);
  expect(first).toBe(second);
  expect(late.current()).toEqual({ answer: 42 });
  expect(importModule).toHaveBeenCalledTimes(2);
  expect(listener).toHaveBeenCalledOnce();
});

function Shows({ late }: { late: LateModule<{ text: string }> }) {
  return <p>{useLateModule(late)?.text ?? 'not yet'}</p>;
}

it('a component asks for the module only after its first paint, and renders again when it arrives', async () => {
  let arrive = (_module: { text: string }) => {};
  const importModule = vi.fn(() => new Promise<{ text: string }>((resolve) => (arrive = resolve)));
  const late = lateModule(importModule);
  const frames: FrameRequestCallback[] = [];
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => frames.push(callback));

  render(<Shows late={late} />);
  expect(screen.getByText('not yet')).toBeTruthy();
  await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
  expect(importModule).not.toHaveBeenCalled();

  // The frame paints; the import starts in the task after it.
  act(() => frames.forEach((frame) => frame(0)));
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
  expect(importModule).toHaveBeenCalledOnce();
  arrive({ text: 'in' });
  await act(() => late.load());
  expect(screen.getByText('in')).toBeTruthy();
});
