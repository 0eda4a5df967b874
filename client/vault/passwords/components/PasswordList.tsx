import { Box, Group, Stack, Text, UnstyledButton } from '@mantine/core';
import { Virtuoso } from 'react-virtuoso';
import { useAppStore } from '../../../core/state/store/appStore';
import { ListMessage, NoResults } from '../../components/ListMessage';
import { sameId } from '../../vaultRecords';
import { passwordTitle } from '../passwordList';
import { PENDING, type PasswordEntry } from '../passwordRecords';
import { PasswordAvatar } from './PasswordAvatar';

function select(entry: PasswordEntry): void {
  const store = useAppStore.getState();
  const id = String(entry.password_id);
  store.setIsCreatingPassword(false);
  store.setSelectedPasswordId(store.selectedPasswordId === id ? '' : id);
}

function PasswordRow({ entry, selected }: { entry: PasswordEntry; selected: boolean }) {
  return (
    <UnstyledButton
      data-testid="password-row"
      aria-pressed={selected}
      onClick={() => select(entry)}
      w="100%"
      px="lg"
      py="xs"
      bg={selected ? 'var(--mantine-color-blue-0)' : undefined}
    >
      <Group gap="sm" wrap="nowrap">
        <PasswordAvatar entry={entry} />
        <Stack gap={0} style={{ minWidth: 0 }}>
          <Text fw={600} truncate>
            {passwordTitle(entry)}
          </Text>
          {entry.status === PENDING && (
            <Text size="xs" c="dimmed">
              Pending
            </Text>
          )}
        </Stack>
      </Group>
    </UnstyledButton>
  );
}

/** The entries (already sorted and searched), "No Passwords" without any, "No Results" without a match. */
export function PasswordList({ entries, total, term }: { entries: PasswordEntry[]; total: number; term: string }) {
  const selectedId = useAppStore((s) => s.selectedPasswordId);
  if (total === 0) {
    return <ListMessage heading="No Passwords" text="It looks like you haven’t added any passwords yet. When you create a password, it will show up here." />;
  }
  if (entries.length === 0) return <NoResults term={term} />;
  return (
    <Box h="100%" data-testid="password-list">
      <Virtuoso
        style={{ height: '100%' }}
        data={entries}
        computeItemKey={(_, entry) => String(entry.password_id)}
        itemContent={(_, entry) => <PasswordRow entry={entry} selected={sameId(entry.password_id, selectedId)} />}
      />
    </Box>
  );
}
