import { MantineProvider } from '@mantine/core';
import { QueryClient, QueryClientProvider, useQuery } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { httpClient } from '../../core/http/httpClient';
import { queryKeys } from '../../core/state/queryKeys';
import { fakeAdapter, type Answer, type SeenRequest } from '../../test/fakeAdapter';
import { pendingEntries, type MemberEntry } from './memberList';
import { MemberRequestDialog } from './MemberRequestDialog';

const original = httpClient.defaults.adapter;
let seen: SeenRequest[];
let answer: Answer;

beforeEach(() => {
  answer = { status: 200, data: {} };
  const fake = fakeAdapter(() => answer);
  seen = fake.seen;
  httpClient.defaults.adapter = fake.adapter;
});
afterEach(() => {
  cleanup();
  httpClient.defaults.adapter = original;
});

/** The dialog reads the requests from the cached member list, as the header hands them over. */
function Harness({ onClose }: { onClose: () => void }) {
  const entries = useQuery<MemberEntry[]>({ queryKey: queryKeys.getWorkspaceAdditionalUsers({ workspaceId: 'w1' }), enabled: false }).data;
  return <MemberRequestDialog workspaceId="w1" requests={pendingEntries(entries)} onClose={onClose} />;
}

function renderDialog() {
  const client = new QueryClient();
  client.setQueryData<MemberEntry[]>(queryKeys.getWorkspaceAdditionalUsers({ workspaceId: 'w1' }), [
    { user_id: 'u1', first_name: 'Ada', last_name: 'Owner' },
    { user_id: 'u2', first_name: 'Bo', last_name: 'Lind', mobile_number: '+12015550123', pending: true },
    { user_id: 'u3', first_name: 'Cy', last_name: 'Dale', pending: true },
  ]);
  const onClose = vi.fn();
  render(
    <QueryClientProvider client={client}>
      <MantineProvider>
        <Harness onClose={onClose} />
      </MantineProvider>
    </QueryClientProvider>,
  );
  return { onClose };
}

const text = (id: string) => screen.queryByTestId(id)?.textContent;
const calls = () => seen.filter((r) => r.url.includes('/workspaces/')).map((r) => `${r.method} ${r.url.slice(r.url.indexOf('/workspaces/'))}`);

it('pages through the requests, handles each where it stands and closes after the last', async () => {
  const { onClose } = renderDialog();
  expect(text('member-request-position')).toBe('1 of 2');
  expect([text('member-request-name'), text('member-request-number')]).toEqual(['Bo Lind', '(201) 555-0123']);
  fireEvent.click(screen.getByRole('button', { name: 'Next request' }));
  expect([text('member-request-position'), text('member-request-name'), text('member-request-number')]).toEqual(['2 of 2', 'Cy Dale', 'N/A']);

  fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
  await vi.waitFor(() => expect(text('member-request-name')).toBe('Bo Lind'));
  expect(text('member-request-position')).toBeUndefined();
  expect(onClose).not.toHaveBeenCalled();

  fireEvent.click(screen.getByRole('button', { name: 'Decline' }));
  await vi.waitFor(() => expect(onClose).toHaveBeenCalled());
  expect(calls()).toEqual(['POST /workspaces/w1/additional-users-requests/u3', 'DELETE /workspaces/w1/additional-users-requests/u2']);
});

it('a refused accept keeps the request where it was', async () => {
  const { onClose } = renderDialog();
  answer = { status: 500, data: {} };
  fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
  await vi.waitFor(() => expect(screen.getByRole<HTMLButtonElement>('button', { name: 'Accept' }).disabled).toBe(false));
  expect([text('member-request-position'), text('member-request-name')]).toEqual(['1 of 2', 'Bo Lind']);
  expect(onClose).not.toHaveBeenCalled();
});
