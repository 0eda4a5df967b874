import { ActionIcon, Alert, Box, Button, Checkbox, Group, Text, TextInput, Tooltip } from '@mantine/core';
import { onlineManager, useMutation, useQueryClient, type Query, type QueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';
import { createEditor, Text as SlateText, Transforms, type NodeEntry, type Range } from 'slate';
import { withHistory } from 'slate-history';
import { Editable, ReactEditor, Slate, useSlate, withReact, type RenderElementProps, type RenderLeafProps } from 'slate-react';
import { desktopShell, inDesktopShell, openExternal } from '../../../core/host/host';
import { mutationKeys, queryKeys } from '../../../core/state/queryKeys';
import { useAppStore } from '../../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { BulletedListIcon, ToDoListIcon, TrashIcon } from '../../../core/ui/icons';
import { ConfirmDelete } from '../../components/viewer/DeleteFilesConfirm';
import { cachedNotes, findNote } from '../noteCache';
import { loadDocument, serialiseDocument, type Mark, type NoteDocument } from '../noteDocument';
import { findLinks, isInsecureTarget } from '../noteLinks';
import { shortTimeLabel } from '../../../core/ui/timeLabel';
import { highlightSegments } from '../noteList';
import { noteTime, type Note } from '../noteRecords';
import { noteHasUnsentChange, saveNote } from '../noteSync';
import { createSaveCadence, type SaveRequest } from '../saveCadence';
import { versionToFollow } from '../editor/followVersion';
import { isBlockActive, isMarkActive, markForKey, replaceDocument, toggleBlock, toggleMark, withNoteBehaviour, type BlockButton } from '../editor/noteEditorCommands';

const MAC = typeof navigator !== 'undefined' && /mac/i.test(navigator.platform || navigator.userAgent);

const INSECURE_LINK = 'Visiting this website may not be safe, are you sure you want to proceed?';

async function openLink(target: string): Promise<void> {
  if (isInsecureTarget(target)) {
    const confirmed = inDesktopShell()
      ? await desktopShell().confirmDialog(INSECURE_LINK, { title: 'Detected an insecure link', kind: 'error' })
      : window.confirm(INSECURE_LINK);
    if (!confirmed) return;
  }
  await openExternal(target);
}

function Leaf({ attributes, children, leaf }: RenderLeafProps) {
  let content = <>{children}</>;
  if (leaf.bold) content = <strong>{content}</strong>;
  if (leaf.italic) content = <em>{content}</em>;
  if (leaf.underline) content = <u>{content}</u>;
  if (leaf.strikethrough) content = <s>{content}</s>;
  if (leaf.highlight) content = <mark>{content}</mark>;
  const target = leaf.link;
  if (target !== undefined) {
    content = (
      <a
        href={target}
        onClick={(event) => {
          event.preventDefault();
          void openLink(target).catch(() => undefined);
        }}
        onContextMenu={(event) => event.preventDefault()}
        style={{ cursor: 'pointer' }}
      >
        {content}
      </a>
    );
  }
  return <span {...attributes}>{content}</span>;
}

function CheckItem({ attributes, children, element }: RenderElementProps) {
  const editor = useSlate();
  return (
    <Group {...attributes} gap="xs" wrap="nowrap" align="flex-start" data-testid="note-todo">
      <Box contentEditable={false} pt={3}>
        <Checkbox
          size="xs"
          aria-label="Done"
          checked={element.checked === true}
          onChange={(event) => Transforms.setNodes(editor, { checked: event.currentTarget.checked }, { at: ReactEditor.findPath(editor, element) })}
        />
      </Box>
      <Box style={{ flex: 1, textDecoration: element.checked ? 'line-through' : undefined }}>{children}</Box>
    </Group>
  );
}

function Block(props: RenderElementProps) {
  const { attributes, element } = props;
  const children = <>{props.children}</>;
  switch (element.type) {
    case 'bulleted-list':
      return <ul {...attributes}>{children}</ul>;
    case 'numbered-list':
      return <ol {...attributes}>{children}</ol>;
    case 'list-item':
      return <li {...attributes}>{children}</li>;
    case 'check-list-item':
      return <CheckItem {...props} />;
    case 'block-quote':
      return <blockquote {...attributes}>{children}</blockquote>;
    case 'heading-one':
      // One level below the screen's own heading: a note's headings are sections of it.
      return <h2 {...attributes} style={{ fontSize: '2em' }}>{children}</h2>;
    case 'heading-two':
      return <h3 {...attributes} style={{ fontSize: '1.5em' }}>{children}</h3>;
    case 'link':
      return (
        <span {...attributes} style={{ textDecoration: 'underline' }}>
          {children}
        </span>
      );
    default:
      return <p {...attributes}>{children}</p>;
  }
}

const BLOCK_BUTTONS: { type: BlockButton; label: string; glyph: React.ReactNode }[] = [
  { type: 'bulleted-list', label: 'Bulleted List', glyph: <BulletedListIcon /> },
  { type: 'check-list-item', label: 'To Do', glyph: <ToDoListIcon /> },
];

const MARK_BUTTONS: { mark: Mark; label: string; glyph: React.ReactNode }[] = [
  { mark: 'bold', label: 'Bold', glyph: <strong>B</strong> },
  { mark: 'italic', label: 'Italic', glyph: <em>I</em> },
  { mark: 'underline', label: 'Underline', glyph: <u>U</u> },
  { mark: 'strikethrough', label: 'Strikethrough', glyph: <s>S</s> },
];

function Toolbar({ onMark }: { onMark: (mark: Mark) => void }) {
  const editor = useSlate();
  return (
    <Group gap={4} role="toolbar" aria-label="Formatting">
      {BLOCK_BUTTONS.map(({ type, label, glyph }) => (
        <Tooltip key={type} label={label}>
          <ActionIcon
            variant={isBlockActive(editor, type) ? 'filled' : 'subtle'}
            aria-label={label}
            aria-pressed={isBlockActive(editor, type)}
            onMouseDown={(event) => {
              event.preventDefault();
              toggleBlock(editor, type);
            }}
          >
            {glyph}
          </ActionIcon>
        </Tooltip>
      ))}
      {MARK_BUTTONS.map(({ mark, label, glyph }) => (
        <Tooltip key={mark} label={label}>
          <ActionIcon
            variant={isMarkActive(editor, mark) ? 'filled' : 'subtle'}
            aria-label={label}
            aria-pressed={isMarkActive(editor, mark)}
            onMouseDown={(event) => {
              event.preventDefault();
              onMark(mark);
            }}
          >
            {glyph}
          </ActionIcon>
        </Tooltip>
      ))}
    </Group>
  );
}

/** Web addresses as links, or while a search term is set its matches highlighted instead. */
function decorations([node, path]: NodeEntry, term: string): Range[] {
  if (!SlateText.isText(node) || node.text === '') return [];
  if (term) {
    const ranges: Range[] = [];
    let offset = 0;
    for (const segment of highlightSegments(node.text, term)) {
      if (segment.match) ranges.push({ anchor: { path, offset }, focus: { path, offset: offset + segment.text.length }, highlight: true });
      offset += segment.text.length;
    }
    return ranges;
  }
  return findLinks(node.text).map((link) => ({ anchor: { path, offset: link.start }, focus: { path, offset: link.end }, link: link.target }));
}

/** What the editor's saves read: the note's id (which changes when a note made offline is stored) and the title. */
function createEditorSession(client: QueryClient, noteId: string, title: string, valueAtLoad: NoteDocument) {
  let id = noteId;
  let currentTitle = title;
  const session = {
    id: () => id,
    title: () => currentTitle,
    setTitle: (next: string) => {
      currentTitle = next;
    },
    follow: (next: string) => {
      id = next;
    },
    cadence: createSaveCadence<NoteDocument>({
      valueAtLoad,
      online: () => onlineManager.isOnline(),
      save: (request: SaveRequest<NoteDocument>) => {
        const current = findNote(cachedNotes(client), id);
        // A note deleted meanwhile is not brought back.
        if (!current) return;
        saveNote(client, current, {
          ...(request.name === undefined ? {} : { name: request.name }),
          ...(request.document === undefined ? {} : { content: serialiseDocument(request.document) }),
        });
      },
    }),
  };
  return session;
}

/** The selected note's editor, made anew for each note; `noteId` follows the note when a note made offline is stored. */
export function NoteEditor({ noteId }: { noteId: string }) {
  const client = useQueryClient();
  const term = useAppStore((s) => s.notesSearchTerm);
  const [note] = useState<Note | undefined>(() => findNote(cachedNotes(client), noteId));
  const [loaded, setLoaded] = useState(() => loadDocument(note?.content));
  const [editor] = useState(() => withNoteBehaviour(withHistory(withReact(createEditor()))));
  const [title, setTitle] = useState(note?.name ?? '');
  // The label, not the time: a keystroke within the same minute renders nothing more.
  const [savedAt, setSavedAt] = useState(() => shortTimeLabel(note ? noteTime(note) : null));
  const [confirmingDelete, setConfirmingDelete] = useState(false);
  const deletion = useMutation<unknown, Error, string>({ mutationKey: mutationKeys.deleteNote });

  const [session] = useState(() => createEditorSession(client, noteId, title, loaded.document));
  useEffect(() => session.follow(noteId), [session, noteId]);

  // Saves from the user's other windows change the cached note; an editor without a change of its
  // own waiting or on its way shows them. Looked at once the change that caused it is complete (a
  // save shows the note before it records itself as waiting).
  useEffect(() => {
    let seen = findNote(cachedNotes(client), session.id());
    let queued = false;
    let live = true;
    const look = () => {
      queued = false;
      const current = findNote(cachedNotes(client), session.id());
      if (!live || !current || current === seen) return;
      seen = current;
      const busy = !session.cadence.settled() || noteHasUnsentChange(session.id());
      const version = versionToFollow(current, { document: editor.children as NoteDocument, title: session.title() }, busy);
      if (!version) return;
      if (version.loaded) {
        session.cadence.followed(version.loaded.document);
        replaceDocument(editor, version.loaded.document);
        setLoaded(version.loaded);
      }
      session.setTitle(version.title);
      setTitle(version.title);
      setSavedAt(shortTimeLabel(noteTime(current)));
    };
    const unsubscribe = client.getQueryCache().subscribe((event) => {
      if (queued || event.type !== 'updated' || (event.query as Query).queryKey[0] !== queryKeys.getNotes()[0]) return;
      queued = true;
      queueMicrotask(look);
    });
    return () => {
      live = false;
      unsubscribe();
    };
  }, [client, editor, session]);

  // Mark toggles asked for while the body had no focus, applied when it gets it.
  const waitingMarks = useRef(new Set<Mark>());
  const applyWaiting = useRef(false);

  const applyWaitingMarks = useCallback(() => {
    if (!editor.selection) {
      applyWaiting.current = true;
      return;
    }
    applyWaiting.current = false;
    for (const mark of waitingMarks.current) toggleMark(editor, mark);
    waitingMarks.current.clear();
  }, [editor]);

  const onMark = useCallback(
    (mark: Mark) => {
      if (ReactEditor.isFocused(editor)) {
        toggleMark(editor, mark);
        return;
      }
      if (waitingMarks.current.has(mark)) waitingMarks.current.delete(mark);
      else waitingMarks.current.add(mark);
    },
    [editor],
  );

  const decorate = useCallback((entry: NodeEntry) => decorations(entry, term), [term]);

  // The note as last saved, so the shared copy carries what the service holds.
  const share = () => {
    const current = findNote(cachedNotes(client), session.id());
    if (current) useAppStore.getState().setShareRequest({ kind: 'note', items: [{ ...current }] });
  };

  const confirmDelete = () => {
    setConfirmingDelete(false);
    deletion.mutate(noteId);
    void recordUsageEvent(USAGE_EVENTS.vaultNotes.DELETE_NOTE, noteId);
    useAppStore.getState().setSelectedNoteId(null);
  };

  return (
    <Box
      h="100%"
      style={{ display: 'flex', flexDirection: 'column' }}
      data-testid="note-editor"
      onKeyDownCapture={(event) => {
        const mark = markForKey(event, MAC);
        if (!mark) return;
        event.preventDefault();
        event.stopPropagation();
        onMark(mark);
      }}
    >
      <Slate
        editor={editor}
        initialValue={loaded.document}
        onChange={(value) => {
          if (applyWaiting.current && editor.selection) applyWaitingMarks();
          if (!editor.operations.some((op) => op.type !== 'set_selection')) return;
          if (session.cadence.bodyChanged(value as NoteDocument, session.title())) setSavedAt(shortTimeLabel(new Date()));
        }}
      >
        <Group justify="space-between" px="lg" py="xs" wrap="nowrap" style={{ borderBottom: '1px solid var(--mantine-color-gray-3)' }}>
          <Toolbar onMark={onMark} />
          <Group gap="sm" wrap="nowrap">
            <Text size="sm" c="dimmed" data-testid="note-saved-at">
              Auto-saved at {savedAt}
            </Text>
            <Tooltip label="Delete Note">
              <ActionIcon variant="subtle" color="red" aria-label="Delete Note" onClick={() => setConfirmingDelete(true)}>
                <TrashIcon />
              </ActionIcon>
            </Tooltip>
          </Group>
        </Group>
        <Box px="lg" pt="md">
          <TextInput
            variant="unstyled"
            size="xl"
            // Set like the page's titles, so that it reads as the note's title and not as its first line.
            styles={{ input: { fontSize: 'var(--mantine-h2-font-size)', fontWeight: 700, lineHeight: 1.3 } }}
            placeholder="Title"
            aria-label="Title"
            value={title}
            onChange={(event) => {
              setTitle(event.currentTarget.value);
              session.setTitle(event.currentTarget.value);
              session.cadence.titleChanged();
              setSavedAt(shortTimeLabel(new Date()));
            }}
            onBlur={(event) => session.cadence.titleBlurred(event.currentTarget.value)}
          />
          {!loaded.readable && (
            <Alert color="yellow" mt="xs">
              This note’s stored text could not be read as a formatted note; it is shown as plain text and stays as it is until you edit it.
            </Alert>
          )}
        </Box>
        <Box px="lg" pb="lg" style={{ flex: 1, minHeight: 0, overflowY: 'auto' }}>
          <Editable
            aria-label="Note"
            data-testid="note-body"
            style={{ minHeight: '100%', outline: 'none', whiteSpace: 'pre-wrap' }}
            renderElement={Block}
            renderLeaf={Leaf}
            decorate={decorate}
            onFocus={applyWaitingMarks}
            onKeyDown={(event) => {
              if (event.key === 'Tab' && !event.ctrlKey && !event.metaKey && !event.altKey && !event.shiftKey) {
                event.preventDefault();
                editor.insertText('\t');
              }
            }}
          />
        </Box>
      </Slate>
      <Group justify="flex-end" px="lg" py="xs" style={{ borderTop: '1px solid var(--mantine-color-gray-3)' }}>
        <Button variant="light" onClick={share}>
          Share Note
        </Button>
      </Group>
      {confirmingDelete && (
        <ConfirmDelete title="Are you sure?" text="Deleting this note is permanent and cannot be undone." onCancel={() => setConfirmingDelete(false)} onConfirm={confirmDelete} />
      )}
    </Box>
  );
}
