import { Button, Group, RingProgress, Stack, Text } from '@mantine/core';
import { useEffect, useRef, useState } from 'react';
import { isClientMadeId } from '../../fileIds';
import type { VaultFile } from '../../vaultRecords';
import { FileKindIcon } from '../tiles/FileKindIcon';
import { useContentAddress, useLocalContents } from '../tiles/fileQueries';
import type { PdfHandle } from './pdfDocument';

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
    let cancelled = false;
    let opened: PdfHandle | null = null;
    import('./pdfDocument')
      .then(({ openPdf }) => openPdf(source, (p) => !cancelled && setPercent(p)))
      .then((handle) => {
        opened = handle;
        if (cancelled) handle.close();
        else setPdf(handle);
      })
      .catch(() => undefined);
    return () => {
      cancelled = true;
      opened?.close();
      setPdf(null);
    };
  }, [viewing, source]);

  useEffect(() => {
    if (pdf && canvas.current) void pdf.renderPage(page, canvas.current, width).catch(() => undefined);
  }, [pdf, page, width]);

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
