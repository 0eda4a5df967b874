// The PDF renderer, loaded only when a document is viewed (it is large).
import { getDocument, GlobalWorkerOptions, type PDFDocumentProxy } from 'pdfjs-dist';
// Bundled as a worker script of its own, so that every server sends it as JavaScript.
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?worker&url';

GlobalWorkerOptions.workerSrc = workerUrl;

export interface PdfHandle {
  pageCount: number;
  /** Draws one page (1-based) at the given CSS width; resolves when drawn. */
  renderPage: (page: number, canvas: HTMLCanvasElement, width: number) => Promise<void>;
  close: () => void;
}

export async function openPdf(source: string | Blob, onPercent: (percent: number) => void): Promise<PdfHandle> {
  const task = getDocument(
    typeof source === 'string'
      ? { url: source, withCredentials: false, isEvalSupported: false }
      : { data: new Uint8Array(await source.arrayBuffer()), isEvalSupported: false },
  );
  task.onProgress = ({ loaded, total }: { loaded: number; total: number }) => {
    if (total > 0) onPercent(Math.min(100, Math.round((100 * loaded) / total)));
  };
  const pdf: PDFDocumentProxy = await task.promise;
  return {
    pageCount: pdf.numPages,
    async renderPage(pageNumber, canvas, width) {
      const page = await pdf.getPage(pageNumber);
      const unscaled = page.getViewport({ scale: 1 });
      const ratio = window.devicePixelRatio || 1;
      const viewport = page.getViewport({ scale: (width / unscaled.width) * ratio });
      canvas.width = Math.floor(viewport.width);
      canvas.height = Math.floor(viewport.height);
      canvas.style.width = `${width}px`;
      canvas.style.height = `${Math.floor(viewport.height / ratio)}px`;
      await page.render({ canvas, viewport }).promise;
    },
    close() {
      void task.destroy();
    },
  };
}
