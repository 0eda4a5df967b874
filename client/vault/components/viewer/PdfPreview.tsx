import { Button, Group, RingProgress, Stack, Text } from '@mantine/core';
import { useEffect, useMemo, useRef, useState } from 'react';
import { isClientMadeId } from '../../fileIds';
import type { VaultFile } from '../../vaultRecords';
import { FileKindIcon } from '../tiles/FileKindIcon';
import { useContentAddress, useLocalContents } from '../tiles/fileQueries';
import type { PdfHandle } from './pdfDocument';
import { PageRenderer, PdfLoad } from './pdfSequencing';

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
  const width = narrow ? 400 : 600;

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
    renderer?.show({ page, width }).catch(() => undefined);
  }, [renderer, page, width]);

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
  return (
    <Stack align="center" gap="sm" style={{ maxHeight: '100%' }}>
      <div style={{ overflow: 'auto', maxHeight: 'calc(100vh - 260px)', background: '#fff' }}>
        <canvas ref={canvas} aria-label={`Page ${page}`} />
      </div>
      <Group gap="md">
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
