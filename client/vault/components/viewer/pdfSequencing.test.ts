import { describe, expect, it, vi } from 'vitest';
import { deferred } from '../../../test/fakeAdapter';
import { PageRenderer, PdfLoad, type CancellableRender, type StoppableLoad } from './pdfSequencing';

/** A render that runs until the test ends it; a cancelled one then rejects, as pdf.js's does at its next step. */
function fakeRender(page: number, painted: number[]) {
  const done = deferred<void>();
  const render: CancellableRender & { finish(): void; cancelled: boolean } = {
    cancelled: false,
    promise: done.promise.then(() => {
      if (render.cancelled) throw new Error('Rendering cancelled');
      painted.push(page);
    }),
    cancel() {
      render.cancelled = true;
    },
    finish: () => done.resolve(),
  };
  return render;
}

function setUp() {
  const painted: number[] = [];
  const started: number[] = [];
  const renders = new Map<number, ReturnType<typeof fakeRender>>();
  const pages = new Map<number, ReturnType<typeof deferred<void>>>();
  const pageReady = (page: number) => {
    const gate = pages.get(page) ?? deferred<void>();
    pages.set(page, gate);
    return gate;
  };
  const renderer = new PageRenderer<number>(async (page) => {
    await pageReady(page).promise;
    return () => {
      started.push(page);
      const render = fakeRender(page, painted);
      renders.set(page, render);
      return render;
    };
  });
  return { renderer, painted, started, renders, pageReady };
}

const turn = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('page rendering', () => {
  it('asking for another page cancels the render in progress; the new one starts once it has stopped', async () => {
    const { renderer, painted, started, renders, pageReady } = setUp();
    const first = renderer.show(1);
    pageReady(1).resolve();
    await vi.waitFor(() => expect(started).toEqual([1]));
    const second = renderer.show(2);
    expect(renders.get(1)?.cancelled).toBe(true);
    pageReady(2).resolve();
    await turn();
    // Page 1 has not stopped drawing yet: the canvas is still its own.
    expect(started).toEqual([1]);
    renders.get(1)?.finish();
    await expect(first).resolves.toBe(false);
    await vi.waitFor(() => expect(started).toEqual([1, 2]));
    renders.get(2)?.finish();
    await expect(second).resolves.toBe(true);
    expect(painted).toEqual([2]);
  });

  it('a page that is ready late never draws over a page asked for after it', async () => {
    const { renderer, painted, started, renders, pageReady } = setUp();
    const late = renderer.show(2);
    const latest = renderer.show(3);
    pageReady(3).resolve();
    await vi.waitFor(() => expect(started).toEqual([3]));
    pageReady(2).resolve();
    await expect(late).resolves.toBe(false);
    renders.get(3)?.finish();
    await expect(latest).resolves.toBe(true);
    expect(started).toEqual([3]);
    expect(painted).toEqual([3]);
  });

  it('stopping cancels the render in progress and draws nothing asked for before', async () => {
    const { renderer, started, renders, pageReady } = setUp();
    const drawing = renderer.show(1);
    pageReady(1).resolve();
    await vi.waitFor(() => expect(started).toEqual([1]));
    const waiting = renderer.show(2);
    renderer.stop();
    pageReady(2).resolve();
    renders.get(1)?.finish();
    await expect(Promise.all([drawing, waiting])).resolves.toEqual([false, false]);
    expect(renders.get(1)?.cancelled).toBe(true);
    expect(started).toEqual([1]);
  });

  it('a render that fails on its own is reported', async () => {
    const renderer = new PageRenderer<number>(() =>
      Promise.resolve(() => ({ promise: Promise.reject(new Error('bad page')), cancel: () => undefined })),
    );
    await expect(renderer.show(1)).rejects.toThrow('bad page');
  });
});

describe('document loading', () => {
  /** A loading task whose destroy rejects its promise, as pdf.js does. */
  function fakeTask() {
    const loaded = deferred<string>();
    const destroyed = vi.fn();
    const task: StoppableLoad<string> = {
      promise: Promise.race([
        loaded.promise,
        new Promise<string>((_resolve, reject) => destroyed.mockImplementation(() => reject(new Error('Loading aborted')))),
      ]),
      destroy: () => destroyed() as unknown,
    };
    return { task, loaded, destroyed };
  }

  it.each([
    ['before the load has begun', 'before'],
    ['while the document loads', 'during'],
    ['after it has loaded', 'after'],
  ])('stopping %s destroys the loading task', async (_name, when) => {
    const { task, loaded, destroyed } = fakeTask();
    const begun = deferred<StoppableLoad<string>>();
    const load = new PdfLoad<string>();
    const opened = load.open(() => begun.promise);
    if (when === 'before') load.stop();
    begun.resolve(task);
    await turn();
    if (when === 'during') load.stop();
    if (when === 'after') {
      loaded.resolve('document');
      await expect(opened).resolves.toBe('document');
      load.stop();
    } else {
      await expect(opened).resolves.toBeNull();
    }
    expect(destroyed).toHaveBeenCalledTimes(1);
  });

  it('a load that is not stopped gives the document and destroys nothing', async () => {
    const { task, loaded, destroyed } = fakeTask();
    const load = new PdfLoad<string>();
    const opened = load.open(() => Promise.resolve(task));
    loaded.resolve('document');
    await expect(opened).resolves.toBe('document');
    expect(destroyed).not.toHaveBeenCalled();
  });
});
