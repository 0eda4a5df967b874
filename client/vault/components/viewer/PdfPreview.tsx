import { Button, Group, RingProgress, Stack, Text } from '@mantine/core';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { isClientMadeId } from '../../fileIds';
import type { VaultFile } from '../../vaultRecords';
import { FileKindIcon } from '../tiles/FileKindIcon';
import { useContentAddress, useLocalContents } from '../tiles/fileQueries';
import type { PdfHandle } from './pdfDocument';
import { PageRenderer, PdfLoad } from './pdfSequencing';

/** The page's CSS width: the layout's width, or less where the space for it is narrower. */
function pageWidth(narrow: boolean, room: number): number {
  return Math.max(1, Math.min(narrow ? 400 : 600, Math.floor(room)));
}

/** The width of an element, followed as the window changes. */
function useWidth(): [React.RefCallback<HTMLElement>, number] {
  const [width, setWidth] = useState(0);
  const ref = useCallback((element: HTMLElement | null) => {
    if (!element) return;
    setWidth(element.clientWidth);
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [ref, width];
}

/** The PDF icon and "View"; then the document one page at a time. A document that cannot load keeps the circle. */
export function PdfPreview({ file, narrow }: { file: VaultFile; narrow: boolean }) {
  const [viewing, setViewing] = useState(false);
  const local = useLocalContents(file);
  const address = useContentAddress(file, 'pdf', viewing);
  const source = isClientMadeId(file.file_id) ? local : address;
  const [percent, setPercent] = useState(0);
  const [pdf, setPdf] = useState<PdfHandle | null>(null);
  const [page, setPage] = useState(1);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [measure, room] = useWidth();
  const width = pageWidth(narrow, room);

  useEffect(() => {
    if (!viewing || !source) return;
    const load = new PdfLoad<PdfHandle>();
    load
      .open(async () => {
        const { loadPdf } = await import('./pdfDocument');
        return loadPdf(source, (p) => {
          if (!load.stopped) setPercent(p);
        });
      })
      .then((handle) => {
        if (handle) setPdf(handle);
      })
      .catch(() => undefined);
    return () => {
      load.stop();
      setPdf(null);
    };
  }, [viewing, source]);

  const renderer = useMemo(
    () =>
      pdf &&
      new PageRenderer(async (asked: { page: number; width: number }) => {
        const draw = await pdf.preparePage(asked.page);
        return () => {
          if (!canvas.current) throw new Error('The page has no canvas');
          return draw(canvas.current, asked.width);
        };
      }),
    [pdf],
  );
  useEffect(() => () => renderer?.stop(), [renderer]);
  useEffect(() => {
    if (room > 0) renderer?.show({ page, width }).catch(() => undefined);
  }, [renderer, page, width, room]);

  if (!viewing) {
    return (
      <Stack align="center" gap="md">
        <FileKindIcon kind="pdf" size={160} />
        <Button onClick={() => setViewing(true)}>View</Button>
      </Stack>
    );
  }
  if (!pdf) {
    return (
      <RingProgress
        size={120}
        thickness={8}
        sections={[{ value: percent, color: 'blue' }]}
        label={<Text c="white" ta="center">{percent}%</Text>}
        aria-label="Loading document"
      />
    );
  }
  // The page scrolls inside what the viewer leaves it; the page controls stay below it, on screen.
  return (
    <Stack align="center" gap="sm" w="100%" h="100%" py="xs">
      {/* Focusable, so that a page taller than the space scrolls by the keyboard too. */}
      <div
        ref={measure}
        tabIndex={0}
        role="region"
        aria-label="Document page"
        style={{ flex: 1, minHeight: 0, width: '100%', overflow: 'auto', display: 'flex', justifyContent: 'center' }}
      >
        <canvas ref={canvas} aria-label={`Page ${page}`} style={{ background: '#fff', alignSelf: 'flex-start' }} />
      </div>
      <Group gap="md" justify="center" style={{ flexShrink: 0 }}>
        <Button size="xs" variant="default" disabled={page <= 1} onClick={() => setPage(page - 1)}>
          Previous Page
        </Button>
        <Text c="white" data-testid="pdf-page-number">
          {page} of {pdf.pageCount}
        </Text>
        <Button size="xs" variant="default" disabled={page >= pdf.pageCount} onClick={() => setPage(page + 1)}>
          Next Page
        </Button>
      </Group>
    </Stack>
  );
}
