import { MantineProvider } from '@mantine/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { httpClient } from '../../core/http/httpClient';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { peopleFields } from '../../core/state/store/peopleSlices';
import { fakeAdapter } from '../../test/fakeAdapter';
import type { InvitationList } from '../peopleRecords';
import { InvitationsDialog } from './InvitationsDialog';

vi.mock('../../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: vi.fn(() => Promise.resolve()) }));

const original = httpClient.defaults.adapter;
const received: InvitationList['received'] = [
  { invitation_id: 1, user: { user_id: 'u1', first_name: 'Cy', last_name: 'Ray', mobile_number: '+12015550111' } },
  { invitation_id: 2, user: { user_id: 'u2', first_name: '<b>Di</b>', last_name: 'Fox', mobile_number: '+12015550112' } },
];

/** `cached`: the list is in the cache already, else the dialog has it fetched. */
function renderDialog(list: InvitationList, { cached = true } = {}) {
  const { adapter, seen } = fakeAdapter(() => ({ status: 200, data: list }));
  httpClient.defaults.adapter = adapter;
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  if (cached) client.setQueryData(queryKeys.getInvitations(), list);
  render(
    <QueryClientProvider client={client}>
      <MantineProvider>
        <MemoryRouter>
          <InvitationsDialog kind="received" />
        </MemoryRouter>
      </MantineProvider>
    </QueryClientProvider>,
  );
  return { seen, client };
}

const card = () => screen.getByTestId('invitation-card');

beforeEach(() => useAppStore.setState(peopleFields.defaults()));
afterEach(() => {
  cleanup();
  httpClient.defaults.adapter = original;
});

describe('the received invitations dialog', () => {
  it('starts at the selected invitation, pages, and declining moves on until the last card closes it', async () => {
    useAppStore.setState({ receivedInvitationsModalIsOpen: true, selectedInvitationId: '2' });
    const { seen } = renderDialog({ sent: [], received });
    expect(card().textContent).toContain('<b>Di</b> Fox');
    expect(card().querySelector('b')).toBeNull();
    expect(screen.getByTestId('invitation-position').textContent).toBe('1 of 2');
    fireEvent.click(screen.getByRole('button', { name: 'Next Invitation' }));
    expect(card().textContent).toContain('Cy Ray');

    fireEvent.click(screen.getByRole('button', { name: 'Decline' }));
    await waitFor(() => expect(card().textContent).toContain('<b>Di</b> Fox'));
    expect(screen.queryByTestId('invitation-position')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Decline' }));
    await waitFor(() => expect(useAppStore.getState().receivedInvitationsModalIsOpen).toBe(false));
    expect(useAppStore.getState().selectedInvitationId).toBeNull();
    expect(seen.filter((r) => r.method === 'PUT').map((r) => [r.url, r.body])).toEqual([
      [expect.stringMatching(/\/v2\/invitations\/1$/), { decision: 'Rejected' }],
      [expect.stringMatching(/\/v2\/invitations\/2$/), { decision: 'Rejected' }],
    ]);
  });

  it('an accepted card stays, offering "Message"', async () => {
    useAppStore.setState({ receivedInvitationsModalIsOpen: true });
    renderDialog({ sent: [], received: [received[0]] });
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    expect(await screen.findByRole('button', { name: 'Message' })).toBeTruthy();
    expect(card().textContent).toContain('Cy Ray');
  });

  it('opened before the list is there (a restart with the dialog open), it shows once the list arrives', async () => {
    useAppStore.setState({ receivedInvitationsModalIsOpen: true, selectedInvitationId: '2' });
    const { seen } = renderDialog({ sent: [], received }, { cached: false });
    expect(screen.queryByTestId('invitation-card')).toBeNull();
    await waitFor(() => expect(card().textContent).toContain('Fox'));
    expect(seen.map((r) => r.method + ' ' + r.url)).toEqual([expect.stringMatching(/^GET .*\/invitations$/)]);
  });

  it('closes at once when the list it opens on is empty', async () => {
    useAppStore.setState({ receivedInvitationsModalIsOpen: true });
    renderDialog({ sent: [{ invitation_id: 9 }], received: [] });
    await waitFor(() => expect(useAppStore.getState().receivedInvitationsModalIsOpen).toBe(false));
  });
});
