// The reaction picker, the chips under a message and the list of who reacted.
import { ActionIcon, Button, Group, Modal, Popover, Stack, Tabs, Text } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { queryKeys } from '../../../core/state/queryKeys';
import { UserAvatar } from '../../../identity/components/UserAvatar';
import { useOnline } from '../../../identity/hooks/useOnline';
import { chooseReaction } from '../../reactions/reactions';
import { REACTION_EMOJI, REACTION_TYPES, type Message, type ReactionListEntry } from '../../workspaceRecords';
import { reactionChips, reactionEmoji, reactionListTabs } from './conversationRules';

const LIST_KEPT_MS = 2000;
const ALL_TAB = 'all';

/** The six types; the current one highlighted. */
export function ReactionButtons({ message, onChosen }: { message: Message; onChosen: () => void }) {
  const client = useQueryClient();
  const current = message.my_reaction?.type;
  return (
    <Group gap={4} role="group" aria-label="Reactions">
      {REACTION_TYPES.map((type) => (
        <ActionIcon
          key={type}
          size="lg"
          radius="xl"
          variant={current === type ? 'light' : 'subtle'}
          aria-label={type}
          aria-pressed={current === type}
          onClick={() => {
            onChosen();
            void chooseReaction(client, message, type);
          }}
        >
          <span style={{ fontSize: 20 }}>{REACTION_EMOJI[type]}</span>
        </ActionIcon>
      ))}
    </Group>
  );
}

export function ReactionPickerButton({ message }: { message: Message }) {
  const [opened, setOpened] = useState(false);
  return (
    <Popover opened={opened} onChange={setOpened} position="top" withArrow shadow="md">
      <Popover.Target>
        <ActionIcon variant="subtle" color="gray" aria-label="Message Reactions" onClick={() => setOpened((o) => !o)}>
          <span aria-hidden="true">{'\u263A'}</span>
        </ActionIcon>
      </Popover.Target>
      <Popover.Dropdown p={4}>
        <ReactionButtons message={message} onChosen={() => setOpened(false)} />
      </Popover.Dropdown>
    </Popover>
  );
}

function ReactionRows({ entries }: { entries: ReactionListEntry[] }) {
  return (
    <Stack gap="xs">
      {entries.map((entry, index) => (
        <Group key={`${String(entry.user?.user_id)}-${index}`} justify="space-between" wrap="nowrap">
          <Group gap="sm" wrap="nowrap">
            <UserAvatar person={entry.user ?? {}} size={32} />
            <Text size="sm">{`${entry.user?.first_name ?? ''} ${entry.user?.last_name ?? ''}`.trim()}</Text>
          </Group>
          <span>{reactionEmoji(entry.type)}</span>
        </Group>
      ))}
    </Stack>
  );
}

function ReactionListDialog({ entries, onClose }: { entries: ReactionListEntry[]; onClose: () => void }) {
  const tabs = reactionListTabs(entries);
  return (
    <Modal opened onClose={onClose} title="Reactions" centered>
      <Tabs defaultValue={ALL_TAB}>
        <Tabs.List>
          <Tabs.Tab value={ALL_TAB}>All</Tabs.Tab>
          {tabs.map((type) => (
            <Tabs.Tab key={type} value={type} aria-label={type}>
              {REACTION_EMOJI[type]}
            </Tabs.Tab>
          ))}
        </Tabs.List>
        <Tabs.Panel value={ALL_TAB} pt="sm">
          <ReactionRows entries={entries} />
        </Tabs.Panel>
        {tabs.map((type) => (
          <Tabs.Panel key={type} value={type} pt="sm">
            <ReactionRows entries={entries.filter((entry) => entry.type === type)} />
          </Tabs.Panel>
        ))}
      </Tabs>
    </Modal>
  );
}

const NO_ENTRIES: ReactionListEntry[] = [];

/** Chips under a message; a click opens who reacted, fetched while open and shortly after it closes. */
export function ReactionChips({ message }: { message: Message }) {
  const online = useOnline();
  const [open, setOpen] = useState(false);
  const [lingering, setLingering] = useState(false);
  const chips = reactionChips(message);
  const list = useQuery<ReactionListEntry[]>({
    queryKey: queryKeys.getMessageReactions({ workspaceId: String(message.workspace_id), messageId: String(message.message_id) }),
    enabled: open || lingering,
  });
  useEffect(() => {
    if (!lingering) return;
    const timer = setTimeout(() => setLingering(false), LIST_KEPT_MS);
    return () => clearTimeout(timer);
  }, [lingering]);
  if (chips.length === 0) return null;
  const close = () => {
    setOpen(false);
    setLingering(true);
  };
  return (
    <>
      <Group gap={4} mt={4}>
        {chips.map((chip) => (
          <Button
            key={chip.type}
            size="compact-xs"
            radius="xl"
            variant={chip.mine ? 'light' : 'default'}
            disabled={!online}
            aria-label={`${chip.type} ${chip.count}`}
            onClick={() => setOpen(true)}
          >
            <span>{chip.emoji}</span>
            {chip.count > 1 && <span style={{ marginLeft: 4 }}>{chip.count}</span>}
          </Button>
        ))}
      </Group>
      {open && <ReactionListDialog entries={list.data ?? NO_ENTRIES} onClose={close} />}
    </>
  );
}
