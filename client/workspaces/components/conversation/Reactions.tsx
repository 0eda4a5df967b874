// The reaction picker, the chips under a message and the list of who reacted.
import { ActionIcon, Group, Modal, Popover, Stack, Tabs, Text } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { queryKeys } from '../../../core/state/queryKeys';
import { UserAvatar } from '../../../identity/components/UserAvatar';
import { useOnline } from '../../../identity/hooks/useOnline';
import { chooseReaction } from '../../reactions/reactions';
import { REACTION_EMOJI, REACTION_TYPES, type Message, type ReactionListEntry } from '../../workspaceRecords';
import { reactionChips, reactionEmoji, reactionListTabs, type ReactionChip } from './conversationRules';
import classes from './timeline.module.css';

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
          // Opened from the keyboard, focus starts on the current reaction, else the first.
          data-autofocus={(current === undefined ? type === REACTION_TYPES[0] : current === type) || undefined}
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

/** "Message Reactions": the picker, focus kept inside it while open and given back to the button after. */
export function ReactionPickerButton({ message, opened, onChange }: { message: Message; opened: boolean; onChange: (opened: boolean) => void }) {
  return (
    <Popover opened={opened} onChange={onChange} position="top" withArrow shadow="md" trapFocus returnFocus>
      <Popover.Target>
        <ActionIcon variant="subtle" color="gray" aria-label="Message Reactions" aria-haspopup="dialog" aria-expanded={opened} onClick={() => onChange(!opened)}>
          <span aria-hidden="true">{'\u263A'}</span>
        </ActionIcon>
      </Popover.Target>
      <Popover.Dropdown p={4} aria-label="Message Reactions">
        <ReactionButtons message={message} onChosen={() => onChange(false)} />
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

/** Who reacted, fetched while the list is open and for a while after it closes. */
function ReactionList({ message, open, onClose }: { message: Message; open: boolean; onClose: () => void }) {
  const [expired, setExpired] = useState(false);
  const list = useQuery<ReactionListEntry[]>({
    queryKey: queryKeys.getMessageReactions({ workspaceId: String(message.workspace_id), messageId: String(message.message_id) }),
    enabled: open || !expired,
  });
  useEffect(() => {
    if (open) return;
    const timer = setTimeout(() => setExpired(true), LIST_KEPT_MS);
    return () => clearTimeout(timer);
  }, [open]);
  return open ? <ReactionListDialog entries={list.data ?? NO_ENTRIES} onClose={onClose} /> : null;
}

/** Chips under a message; a click opens who reacted. Most messages have none, and mount nothing. */
export function ReactionChips({ message }: { message: Message }) {
  const chips = reactionChips(message);
  return chips.length === 0 ? null : <Chips message={message} chips={chips} />;
}

// Plain buttons of the timeline's classes: a row with chips is mounted as often as any other.
function Chips({ message, chips }: { message: Message; chips: ReactionChip[] }) {
  const online = useOnline();
  // Mounted from the first click on: the list goes on fetching for a while after each closing.
  const [list, setList] = useState({ open: false, closes: 0 });
  return (
    <>
      <div className={classes.chips}>
        {chips.map((chip) => (
          <button
            type="button"
            key={chip.type}
            className={chip.mine ? `${classes.chip} ${classes.mine}` : classes.chip}
            disabled={!online}
            aria-label={`${chip.type} ${chip.count}`}
            onClick={() => setList((l) => ({ ...l, open: true }))}
          >
            <span>{chip.emoji}</span>
            {chip.count > 1 && <span>{chip.count}</span>}
          </button>
        ))}
      </div>
      {(list.open || list.closes > 0) && (
        // A fresh list for each closing, so that each one is kept for its own while.
        <ReactionList key={list.closes} message={message} open={list.open} onClose={() => setList((l) => ({ open: false, closes: l.closes + 1 }))} />
      )}
    </>
  );
}
