import { MantineProvider } from '@mantine/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, describe, expect, it } from 'vitest';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import type { Message, MessageAttachment } from '../workspaceRecords';
import { AttachmentGrid } from './AttachmentGrid';

afterEach(() => {
  cleanup();
  useAppStore.setState({ uploadsProgress: {} });
});

const picture = (n: number, extra: Partial<MessageAttachment> = {}): MessageAttachment => ({
  file_id: `f${n}`,
  correlation_id: `c${n}`,
  name: `photo${n}.png`,
  content_type: 'image/png',
  size: 100,
  status: { status_id: 4, description: 'Available' },
  ...extra,
});

function show(attachments: MessageAttachment[], client = new QueryClient({ defaultOptions: { queries: { enabled: false } } })) {
  const message: Message = { message_id: 'm1', workspace_id: 'w1', attachments };
  render(
    <MemoryRouter>
      <MantineProvider>
        <QueryClientProvider client={client}>
          <AttachmentGrid message={message} own={false} isExpired={() => false} />
        </QueryClientProvider>
      </MantineProvider>
    </MemoryRouter>,
  );
}

describe('AttachmentGrid', () => {
  it('shows five of six pictures, the fifth with "+1" and the hidden file’s upload progress', () => {
    useAppStore.setState({ uploadsProgress: { c6: { percent: 40, uploadFile: null } } });
    show([1, 2, 3, 4, 5, 6].map((n) => picture(n)));
    const tiles = screen.getAllByTestId('attachment-tile');
    expect(tiles.map((t) => t.getAttribute('data-size'))).toEqual(['160', '160', '106', '106', '106']);
    expect(tiles[4]?.getAttribute('aria-label')).toBe('photo5.png and 1 more');
    expect(tiles[4]?.textContent).toContain('+1');
    expect(screen.getByRole('progressbar', { name: 'Uploading more files' }).getAttribute('aria-valuenow')).toBe('40');
  });

  it('shows an optimistic picture from its local bytes and a quarantined file with the threat icon', () => {
    const client = new QueryClient({ defaultOptions: { queries: { enabled: false } } });
    const local = '3f2a1b4c-5d6e-4f70-8a9b-0c1d2e3f4a5b';
    client.setQueryData(queryKeys.getWorkspaceFileThumbnail({ workspaceId: 'w1', fileId: local, size: 'lg' }), new Blob(['png'], { type: 'image/png' }));
    show(
      [
        picture(1, { file_id: local, correlation_id: local, status: { status_id: 4, description: 'Waiting for Contents' } }),
        picture(2, { name: 'invoice.pdf', content_type: 'application/pdf', status: { status_id: 6, description: 'Quarantined' } }),
      ],
      client,
    );
    const [optimistic, quarantined] = screen.getAllByTestId('attachment-tile');
    expect(optimistic?.getAttribute('data-picture')).toBe('shown');
    expect(quarantined?.querySelector('[data-kind="Malware"]')).not.toBeNull();
  });
});
