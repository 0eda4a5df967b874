// The open workspace's messages, oldest at the top, virtualised; the rows before and after them,
// and the scrolling rules the rest of the page relies on (`atWorkspaceBottom`, `forceMessageScroll`).
import { ActionIcon, Badge, Box, Center, Loader, Text } from '@mantine/core';
import { memo, useEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { Virtuoso, type VirtuosoHandle } from 'react-virtuoso';
import { useAppStore } from '../../../core/state/store/appStore';
import type { TypingMember } from '../../../core/state/store/workspaceSlice';
import { useLayoutMode } from '../../../core/ui/useLayoutMode';
import { expiryRule } from '../../expiredAttachments';
import { useActivityLists, useWorkspaceMessages } from '../../hooks/useWorkspaceData';
import { sameId } from '../../../vault/vaultRecords';
import { isPendingConnection } from '../../workspaceList';
import type { Message, Workspace } from '../../workspaceRecords';
import { isOwnMessage, PENDING_APPROVAL, timelineMessages, topRowText } from './conversationRules';
import { MESSAGE_ROW_PX, MessageBubble, SystemMessage, type MessageBubbleProps } from './MessageBubble';
import { daySeparators, firstUnreadIndex, UNREAD_DIVIDER } from './timelineMarkers';
import classes from './timeline.module.css';
import { TypingBubble } from './TypingBubble';

// The height of most rows: a row measured as guessed leaves the offsets of the rows after it alone.
export const ESTIMATED_ROW_PX = MESSAGE_ROW_PX;
const OVERSCAN_ROWS = { wide: 10, narrow: 20 } as const;
const NO_TYPING: TypingMember[] = [];

interface TimelineContext {
  workspace: Workspace;
  hasMessages: boolean;
  typing: TypingMember[];
  onMarkerVisible: (visible: boolean) => void;
}

function TopRow({ context }: { context: TimelineContext }) {
  return (
    <Text size="xs" c="dimmed" ta="center" py="md">
      {topRowText(context.workspace, context.hasMessages)}
    </Text>
  );
}

/** Visible exactly while the end of the newest message is in view. */
function BottomMarker({ onVisible }: { onVisible: (visible: boolean) => void }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const marker = ref.current;
    if (!marker || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((entries) => {
      const entry = entries[entries.length - 1];
      if (entry) onVisible(entry.isIntersecting);
    });
    observer.observe(marker);
    return () => {
      observer.disconnect();
      onVisible(false);
    };
  }, [onVisible]);
  return <div ref={ref} data-testid="newest-message-marker" style={{ height: 1 }} />;
}

function BottomRow({ context }: { context: TimelineContext }) {
  const { workspace, typing } = context;
  return (
    <Box pb="sm">
      <BottomMarker onVisible={context.onMarkerVisible} />
      {typing.length > 0 ? (
        <TypingBubble members={typing} />
      ) : (
        isPendingConnection(workspace) && (
          <Text size="xs" c="dimmed" ta="center" py="xs">
            {PENDING_APPROVAL}
          </Text>
        )
      )}
    </Box>
  );
}

/** A labelled line across the timeline: where a day begins, or where the unread messages do. */
function Marker({ label, unread = false }: { label: string; unread?: boolean }) {
  return (
    <div role="separator" aria-label={label} className={unread ? `${classes.marker} ${classes.unread}` : classes.marker}>
      <span aria-hidden="true">{label}</span>
    </div>
  );
}

interface RowProps extends MessageBubbleProps {
  day: string | undefined;
  unreadStart: boolean;
}

/**
 * One row: the message and the markers above it. The list asks for every row in range each time the
 * range moves; with the same props a row is not drawn again.
 */
const TimelineRow = memo(function TimelineRow({ message, day, unreadStart, ...bubble }: RowProps) {
  return (
    <>
      {day !== undefined && <Marker label={day} />}
      {unreadStart && <Marker label={UNREAD_DIVIDER} unread />}
      {message.system_generated ? <SystemMessage message={message} /> : <MessageBubble message={message} {...bubble} />}
    </>
  );
});

/**
 * Where the unread messages began when the conversation was opened. Taken from the read marker as it
 * was then (the timeline moves the marker on soon after), and kept once the timeline has settled, so
 * that reading does not move it; messages that arrive before that (the opening pull) still count.
 */
function useUnreadDivider(
  workspace: Workspace,
  oldestFirst: readonly Message[],
  newestFirst: readonly Message[],
  ownUserId: string | undefined,
  settled: boolean,
): number | undefined {
  const workspaceId = String(workspace.workspace_id);
  const [opening, setOpening] = useState({ workspaceId, bookmark: workspace.bookmark?.message_id, kept: undefined as string | null | undefined });
  if (opening.workspaceId !== workspaceId) setOpening({ workspaceId, bookmark: workspace.bookmark?.message_id, kept: undefined });
  const live = useMemo(
    () => firstUnreadIndex(oldestFirst, newestFirst, opening.bookmark, ownUserId),
    [oldestFirst, newestFirst, opening.bookmark, ownUserId],
  );
  const liveId = live === undefined ? null : String(oldestFirst[live]?.message_id);
  if (settled && opening.kept === undefined && opening.workspaceId === workspaceId) setOpening({ ...opening, kept: liveId });
  if (opening.kept === undefined) return live;
  if (opening.kept === null) return undefined;
  const index = oldestFirst.findIndex((message) => String(message.message_id) === opening.kept);
  return index < 0 ? undefined : index;
}

// One object for the list's lifetime: a new one would mount the top and bottom rows again, and the
// bottom row's marker with them, each time the timeline is drawn.
const LIST_PARTS = { Header: TopRow, Footer: BottomRow };

/** The newest message and the rows after it (the typing bubble) into view. */
function scrollToNewest(list: VirtuosoHandle | null): void {
  if (!list) return;
  list.scrollToIndex({ index: 'LAST', align: 'end' });
  requestAnimationFrame(() => list.scrollTo({ top: Number.MAX_SAFE_INTEGER }));
}

const SCROLL_BACK_KEYS = new Set(['ArrowUp', 'PageUp', 'Home']);

/**
 * Whether the timeline holds on to its newest message: from opening, and from each return to the
 * newest, until the user scrolls back themselves. Rows measured late (long texts, link cards, a
 * loaded machine) and messages brought by the opening pull then keep the newest in view, however
 * long that takes; the user's own scrolling is never undone.
 */
function useHoldNewest(virtuoso: RefObject<VirtuosoHandle | null>) {
  const holding = useRef(true);
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  useEffect(() => {
    if (!scroller) return;
    const letGo = () => {
      holding.current = false;
    };
    const onWheel = (event: WheelEvent) => {
      if (event.deltaY < 0) letGo();
    };
    const onKey = (event: KeyboardEvent) => {
      if (SCROLL_BACK_KEYS.has(event.key)) letGo();
    };
    // A press on the scroller itself, not on a row, is a press on its scroll bar.
    const onPointer = (event: PointerEvent) => {
      if (event.target === scroller) letGo();
    };
    scroller.addEventListener('wheel', onWheel, { passive: true });
    scroller.addEventListener('touchmove', letGo, { passive: true });
    scroller.addEventListener('keydown', onKey);
    scroller.addEventListener('pointerdown', onPointer);
    return () => {
      scroller.removeEventListener('wheel', onWheel);
      scroller.removeEventListener('touchmove', letGo);
      scroller.removeEventListener('keydown', onKey);
      scroller.removeEventListener('pointerdown', onPointer);
    };
  }, [scroller]);
  return useMemo(
    () => ({
      holding,
      scrollerRef: (element: HTMLElement | Window | null) => setScroller(element instanceof HTMLElement ? element : null),
      /** To the newest message, and hold on to it. */
      toNewest: () => {
        holding.current = true;
        scrollToNewest(virtuoso.current);
      },
      /** The view reached or left its end; reaching it, by any means, holds on again. */
      atBottomChanged: (atBottom: boolean) => {
        if (atBottom) holding.current = true;
      },
      /** A row was measured or a message came: back to the newest while holding on to it. */
      keepUp: () => {
        if (holding.current) scrollToNewest(virtuoso.current);
      },
      letGo: () => {
        holding.current = false;
      },
    }),
    [virtuoso],
  );
}

/** The newest message (last: the timeline runs oldest first) is another one than before. */
function newerMessageArrived(before: readonly Message[], after: readonly Message[]): boolean {
  const newest = after.at(-1);
  return newest !== undefined && after.length > before.length && String(newest.message_id) !== String(before.at(-1)?.message_id);
}

/** Where the first message missing from `after` stood in `before`. */
function removedIndex(before: readonly Message[], after: readonly Message[]): number | undefined {
  if (after.length >= before.length) return undefined;
  const present = new Set(after.map((m) => String(m.message_id)));
  const index = before.findIndex((m) => !present.has(String(m.message_id)));
  return index < 0 ? undefined : index;
}

export interface TimelineProps {
  workspace: Workspace;
  ownUserId: string | undefined;
  acceptsPosts: boolean;
  /** Pointer input ignored and the loading state shown. */
  settling: boolean;
  loaded: boolean;
}

export function Timeline({ workspace, ownUserId, acceptsPosts, settling, loaded }: TimelineProps) {
  const workspaceId = String(workspace.workspace_id);
  const layout = useLayoutMode();
  const wide = layout === 'wide';
  const virtuoso = useRef<VirtuosoHandle>(null);
  const newestFirst = useWorkspaceMessages(workspaceId);
  const messages = useMemo(() => timelineMessages(newestFirst, workspace, ownUserId), [newestFirst, workspace, ownUserId]);
  const isExpired = useMemo(() => expiryRule(newestFirst), [newestFirst]);
  const typing = useAppStore((s) => s.membersTyping[workspaceId] ?? NO_TYPING);
  const forceScroll = useAppStore((s) => s.forceMessageScroll);
  const atBottom = useAppStore((s) => s.atWorkspaceBottom);
  const selectedMessageId = useAppStore((s) => s.selectedMessageId);
  const activity = useActivityLists();
  const previous = useRef<Message[]>(messages);
  const days = useMemo(() => daySeparators(messages), [messages]);
  const unreadIndex = useUnreadDivider(workspace, messages, newestFirst, ownUserId, loaded && !settling);

  // Every store change is written to local storage: only real changes are made.
  const onMarkerVisible = useMemo(
    () => (visible: boolean) => {
      const store = useAppStore.getState();
      if (store.atWorkspaceBottom !== visible) store.setAtWorkspaceBottom(visible);
    },
    [],
  );
  const context = useMemo<TimelineContext>(
    () => ({ workspace, hasMessages: messages.length > 0, typing, onMarkerVisible }),
    [workspace, messages.length, typing, onMarkerVisible],
  );

  const hold = useHoldNewest(virtuoso);

  // Opening starts at the newest message (initialTopMostItemIndex) and holds on to it; sending, a
  // message or typing while at the newest, and other screens ask for it through `forceMessageScroll`.
  useEffect(() => {
    if (!loaded || !forceScroll) return;
    hold.toNewest();
    useAppStore.getState().setForceMessageScroll(false);
  }, [loaded, forceScroll, hold]);

  // A newer message keeps the newest in view while holding on to it or at it; a message that
  // disappears leaves the view at the one before it.
  useEffect(() => {
    const before = previous.current;
    const index = removedIndex(before, messages);
    previous.current = messages;
    const following = hold.holding.current || useAppStore.getState().atWorkspaceBottom;
    if (newerMessageArrived(before, messages)) {
      if (following) hold.toNewest();
      return;
    }
    if (index === undefined || messages.length === 0) return;
    if (following) hold.toNewest();
    else virtuoso.current?.scrollToIndex({ index: Math.max(0, index - 1), align: 'end' });
  }, [messages, hold]);

  useEffect(() => {
    if (selectedMessageId === null) return;
    const index = messages.findIndex((m) => String(m.message_id) === String(selectedMessageId));
    if (index < 0) return;
    hold.letGo();
    virtuoso.current?.scrollToIndex({ index, align: 'center' });
  }, [selectedMessageId, messages, hold]);

  const waitingCount =
    activity.unread.filter((e) => sameId(e.workspace_id, workspaceId)).length +
    activity.newReactions.filter((e) => sameId(e.workspace_id, workspaceId)).length;
  const loading = settling || !loaded;

  return (
    <Box pos="relative" h="100%" style={{ pointerEvents: settling ? 'none' : undefined }} aria-busy={loading} data-testid="timeline">
      {loaded && (
        <Virtuoso<Message, TimelineContext>
          ref={virtuoso}
          style={{ height: '100%' }}
          data={messages}
          context={context}
          computeItemKey={(_index, message) => String(message.message_id)}
          defaultItemHeight={ESTIMATED_ROW_PX}
          increaseViewportBy={OVERSCAN_ROWS[layout] * ESTIMATED_ROW_PX}
          initialTopMostItemIndex={messages.length > 0 ? { index: 'LAST', align: 'end' } : 0}
          followOutput={(bottom) => (bottom || hold.holding.current ? 'auto' : false)}
          scrollerRef={hold.scrollerRef}
          atBottomStateChange={hold.atBottomChanged}
          totalListHeightChanged={hold.keepUp}
          components={LIST_PARTS}
          itemContent={(index, message) => (
            <TimelineRow
              message={message}
              own={isOwnMessage(message, ownUserId)}
              acceptsPosts={acceptsPosts}
              highlighted={selectedMessageId !== null && String(selectedMessageId) === String(message.message_id)}
              isExpired={isExpired}
              wide={wide}
              day={days.get(index)}
              unreadStart={index === unreadIndex}
            />
          )}
        />
      )}
      {loading && (
        <Center pos="absolute" inset={0} bg="rgba(255,255,255,0.6)" data-testid="timeline-loading">
          <Loader size="sm" />
        </Center>
      )}
      {layout === 'wide' && !atBottom && !loading && messages.length > 0 && (
        <ActionIcon
          pos="absolute"
          bottom={16}
          right={24}
          radius="xl"
          size="lg"
          variant="filled"
          aria-label="Scroll to newest message"
          onClick={hold.toNewest}
        >
          <span aria-hidden="true">{'\u2193'}</span>
          {waitingCount > 0 && (
            <Badge size="xs" circle color="red" pos="absolute" top={-6} right={-6}>
              {waitingCount}
            </Badge>
          )}
        </ActionIcon>
      )}
    </Box>
  );
}
