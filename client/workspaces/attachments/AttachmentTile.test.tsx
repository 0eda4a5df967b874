import { MantineProvider } from '@mantine/core';
import { QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { httpClient } from '../../core/http/httpClient';
import { createQueryClient } from '../../core/state/queryClient';
import { deferred, fakeAdapter, settle, type Answer, type SeenRequest } from '../../test/fakeAdapter';
import { registerWorkspaceOperations } from '../api/registerWorkspaceOperations';
import type { MessageAttachment } from '../workspaceRecords';
import { AttachmentTile } from './AttachmentTile';

const original = httpClient.defaults.adapter;
let seen: SeenRequest[];
let answers: Array<(answer: Answer) => void>;

beforeEach(() => {
  answers = [];
  const fake = fakeAdapter(() => {
    const answer = deferred<Answer>();
    answers.push(answer.resolve);
    return answer.promise;
  });
  seen = fake.seen;
  httpClient.defaults.adapter = fake.adapter;
});
afterEach(() => {
  cleanup();
  httpClient.defaults.adapter = original;
});

const picture: MessageAttachment = {
  file_id: '77',
  name: 'beach.jpg',
  content_type: 'image/jpeg',
  has_thumbnail: true,
  status: { status_id: 4, description: 'Available' },
};

function thumbnailRequests(): SeenRequest[] {
  return seen.filter((request) => request.url.includes('/files/77/thumbnails/'));
}

it('a tile that leaves before its thumbnail arrives and comes back shows it without asking again', async () => {
  const client = createQueryClient();
  registerWorkspaceOperations(client);
  const tile = (
    <MantineProvider>
      <QueryClientProvider client={client}>
        <AttachmentTile workspaceId="5" attachment={picture} size={160} onOpen={() => undefined} />
      </QueryClientProvider>
    </MantineProvider>
  );

  // In range, asked for, and out of range again before the answer: a fast scroll past it.
  const first = render(tile);
  await settle();
  expect(thumbnailRequests()).toHaveLength(1);
  first.unmount();
  await act(async () => {
    answers[0]?.({ status: 200, data: new Blob(['jpeg'], { type: 'image/jpeg' }) });
    await settle();
  });

  // Scrolled back: the picture is there on the first drawing, and nothing more is asked for.
  render(tile);
  expect(screen.getByTestId('attachment-tile').getAttribute('data-picture')).toBe('shown');
  await settle();
  expect(thumbnailRequests()).toHaveLength(1);
});
