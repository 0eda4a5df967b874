// The order of the PDF preview's asynchronous steps, kept free of pdf.js so that it can be tested
// with fakes: a document load that stops when its slide goes away, and page renders of which only
// the latest draws.

/** What pdf.js's RenderTask offers. */
export interface CancellableRender {
  promise: Promise<unknown>;
  cancel(): void;
}

/** What pdf.js's loading task offers; destroying it also destroys the loaded document. */
export interface StoppableLoad<T> {
  promise: Promise<T>;
  destroy(): unknown;
}

// A destroyed task rejects its promise, which may have no reader left.
function destroy(task: StoppableLoad<unknown>): void {
  task.promise.catch(() => undefined);
  Promise.resolve(task.destroy()).catch(() => undefined);
}

/** One document load. `stop` ends it at any point: before the load has begun, while it runs, or after. */
export class PdfLoad<T> {
  private task: StoppableLoad<T> | null = null;
  private ended = false;

  get stopped(): boolean {
    return this.ended;
  }

  /** Resolves with the document, or null when stopped first. */
  async open(begin: () => Promise<StoppableLoad<T>>): Promise<T | null> {
    const task = await begin();
    if (this.ended) {
      destroy(task);
      return null;
    }
    this.task = task;
    try {
      const document = await task.promise;
      return this.ended ? null : document;
    } catch (error) {
      if (this.ended) return null;
      throw error;
    }
  }

  stop(): void {
    if (this.ended) return;
    this.ended = true;
    if (this.task) destroy(this.task);
  }
}

/** Loads what a page needs; the function it resolves with starts drawing it. */
export type PreparePage<R> = (request: R) => Promise<() => CancellableRender>;

/**
 * Renders pages into one canvas. Asking for a page cancels the render in progress, and a new render
 * starts only once the old one has stopped (pdf.js refuses two renders into one canvas), so a page
 * asked for earlier never paints over a later one.
 */
export class PageRenderer<R> {
  private latest = 0;
  private running: CancellableRender | null = null;

  constructor(private readonly prepare: PreparePage<R>) {}

  /** Resolves true when this page was drawn, false when another was asked for (or the renderer stopped) first. */
  async show(request: R): Promise<boolean> {
    const ticket = ++this.latest;
    const previous = this.running;
    previous?.cancel();
    const draw = await this.prepare(request);
    if (previous) await previous.promise.catch(() => undefined);
    if (ticket !== this.latest) return false;
    const task = draw();
    this.running = task;
    try {
      await task.promise;
      return ticket === this.latest;
    } catch (error) {
      if (ticket !== this.latest) return false;
      throw error;
    } finally {
      if (this.running === task) this.running = null;
    }
  }

  stop(): void {
    this.latest++;
    this.running?.cancel();
  }
}
