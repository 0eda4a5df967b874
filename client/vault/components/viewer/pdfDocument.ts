// The PDF renderer, loaded only when a document is viewed (it is large).
import { getDocument, GlobalWorkerOptions, type PDFDocumentProxy } from 'pdfjs-dist';
// Bundled as a worker script of its own, so that every server sends it as JavaScript.
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?worker&url';
import type { CancellableRender, StoppableLoad } from './pdfSequencing';

GlobalWorkerOptions.workerSrc = workerUrl;

export type DrawPage = (canvas: HTMLCanvasElement, width: number) => CancellableRender;

export interface PdfHandle {
  pageCount: number;
  /** Loads one page (1-based); the function it resolves with draws it at a CSS width. */
  preparePage: (page: number) => Promise<DrawPage>;
}

function handleOf(pdf: PDFDocumentProxy): PdfHandle {
  return {
    pageCount: pdf.numPages,
    async preparePage(pageNumber) {
      const page = await pdf.getPage(pageNumber);
      return (canvas, width) => {
        const unscaled = page.getViewport({ scale: 1 });
        const ratio = window.devicePixelRatio || 1;
        const viewport = page.getViewport({ scale: (width / unscaled.width) * ratio });
        canvas.width = Math.floor(viewport.width);
        canvas.height = Math.floor(viewport.height);
        canvas.style.width = `${width}px`;
        canvas.style.height = `${Math.floor(viewport.height / ratio)}px`;
        return page.render({ canvas, viewport });
      };
    },
  };
}

/** Starts loading a document; destroying the task stops the load, or closes the loaded document. */
export async function loadPdf(source: string | Blob, onPercent: (percent: number) => void): Promise<StoppableLoad<PdfHandle>> {
  const task = getDocument(
    typeof source === 'string'
      ? { url: source, withCredentials: false, isEvalSupported: false }
      : { data: new Uint8Array(await source.arrayBuffer()), isEvalSupported: false },
  );
  task.onProgress = ({ loaded, total }: { loaded: number; total: number }) => {
    if (total > 0) onPercent(Math.min(100, Math.round((100 * loaded) / total)));
  };
  return { promise: task.promise.then(handleOf), destroy: () => task.destroy() };
}
