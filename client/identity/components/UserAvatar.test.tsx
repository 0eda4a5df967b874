import { MantineProvider } from '@mantine/core';
import { onlineManager, QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { httpClient } from '../../core/http/httpClient';
import { queryKeys } from '../../core/state/queryKeys';
import { createQueryClient } from '../../core/state/queryClient';
import { useSession } from '../../core/session/session';
import { fakeAdapter, settle, type SeenRequest } from '../../test/fakeAdapter';
import { UserAvatar, type AvatarPerson } from './UserAvatar';

const original = httpClient.defaults.adapter;
let seen: SeenRequest[];

beforeEach(() => {
  const fake = fakeAdapter((request) =>
    request.url.includes('/photo') ? { status: 200, data: new Blob(['jpeg'], { type: 'image/jpeg' }) } : { status: 404 },
  );
  seen = fake.seen;
  httpClient.defaults.adapter = fake.adapter;
  useSession.setState({ signedIn: true });
});
afterEach(() => {
  cleanup();
  httpClient.defaults.adapter = original;
  onlineManager.setOnline(true);
  useSession.setState({ signedIn: false });
});

const ada: AvatarPerson = { user_id: '8', first_name: 'Ada', last_name: 'Lovelace', has_profile_photo: true };
const ME = { user_id: '1', first_name: 'Avery', last_name: 'Stone', has_profile_photo: true };

function signedInClient(): QueryClient {
  const client = createQueryClient();
  client.setQueryData(queryKeys.getMyUserProfile(), ME);
  return client;
}

function show(client: QueryClient, people: Array<AvatarPerson | undefined>) {
  return render(
    <MantineProvider>
      <QueryClientProvider client={client}>
        {people.map((person, index) => (
          <UserAvatar key={index} person={person} size={32} />
        ))}
      </QueryClientProvider>
    </MantineProvider>,
  );
}

const photoRequests = () => seen.filter((request) => request.url.includes('/photo')).map((request) => new URL(request.url).pathname);

it('forty avatars of one member ask for the photo once, and drawn again show it at once', async () => {
  const client = signedInClient();
  const first = show(client, Array.from({ length: 40 }, () => ada));
  expect(screen.getAllByTestId('avatar-placeholder')).toHaveLength(40);
  await act(() => settle());
  expect(screen.getAllByRole('img', { name: 'User Profile Picture' })).toHaveLength(40);
  expect(photoRequests()).toEqual(['/mgmt/user-profiles/8/photo']);

  first.unmount();
  show(client, [ada]);
  expect(screen.getByRole('img', { name: 'User Profile Picture' }).getAttribute('src')).toMatch(/^blob:/);
  await act(() => settle());
  expect(photoRequests()).toHaveLength(1);
});

it.each([
  ['a member without a photo', { user_id: '9', first_name: 'Grace', last_name: 'Hopper', has_profile_photo: false }, 'GH', []],
  ['a member with no names and no photo', { user_id: '9' }, '', []],
  ['the own user in a member list', { ...ME }, null, ['/mgmt/user-profiles/me/photo']],
  ['the own avatar', undefined, null, ['/mgmt/user-profiles/me/photo']],
] as const)('%s', async (_name, person, initials, requests) => {
  show(signedInClient(), [person]);
  await act(() => settle());
  if (initials === null) expect(screen.getByRole('img', { name: 'User Profile Picture' })).toBeTruthy();
  else expect(screen.queryByRole('img', { name: 'User Profile Picture' })).toBeNull();
  if (initials) expect(screen.getByText(initials)).toBeTruthy();
  expect(photoRequests()).toEqual(requests);
});

it('offline, a member with a photo shows initials and fetches the photo once back online', async () => {
  onlineManager.setOnline(false);
  const client = signedInClient();
  show(client, [ada, ada]);
  await act(() => settle());
  expect(screen.getAllByText('AL')).toHaveLength(2);
  expect(photoRequests()).toEqual([]);

  await act(async () => {
    onlineManager.setOnline(true);
    await settle();
  });
  expect(screen.getAllByRole('img', { name: 'User Profile Picture' })).toHaveLength(2);
  expect(photoRequests()).toEqual(['/mgmt/user-profiles/8/photo']);
});
