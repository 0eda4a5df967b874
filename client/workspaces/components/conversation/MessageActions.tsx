// What can be done with one message: the wide layout's menu, the narrow layout's sheet, and the
// edit, delete and not-delivered dialogs behind them.
import { ActionIcon, Button, Group, Menu, Modal, Stack, Text, Textarea } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useOnline } from '../../../identity/hooks/useOnline';
import { ConfirmDelete } from '../../../vault/components/viewer/DeleteFilesConfirm';
import { copyMessage, deleteOwnMessage, editMessage, resendMessage } from '../../messages/sending';
import type { Message } from '../../workspaceRecords';
import { messageLengthError, offersReactions, type MessageMenu } from './conversationRules';
import { ReactionButtons } from './Reactions';

export type MessageDialog = 'edit' | 'delete' | 'flagged' | 'sheet' | null;

const DELETE_TEXT = 'Deleting this message is permanent and cannot be undone.';

export interface ActionHandlers {
  onEdit: () => void;
  onCopy: () => void;
  onDelete: () => void;
}

export function actionHandlers(message: Message, openDialog: (dialog: MessageDialog) => void): ActionHandlers {
  return {
    onEdit: () => openDialog('edit'),
    onCopy: () => void copyMessage(message).catch(() => undefined),
    onDelete: () => openDialog('delete'),
  };
}

/** "Message Actions" of the wide layout. */
export function MessageActionsMenu({ menu, handlers }: { menu: MessageMenu; handlers: ActionHandlers }) {
  return (
    <Menu position="bottom-end" withinPortal>
      <Menu.Target>
        <ActionIcon variant="subtle" color="gray" aria-label="Message Actions">
          <span aria-hidden="true">{'\u22EF'}</span>
        </ActionIcon>
      </Menu.Target>
      <Menu.Dropdown>
        {menu.edit && <Menu.Item onClick={handlers.onEdit}>Edit Message</Menu.Item>}
        {menu.copy && <Menu.Item onClick={handlers.onCopy}>{menu.copy}</Menu.Item>}
        {menu.delete && (
          <Menu.Item color="red" onClick={handlers.onDelete}>
            Delete Message
          </Menu.Item>
        )}
      </Menu.Dropdown>
    </Menu>
  );
}

/** The narrow layout's long-press sheet: the picker and the same actions. */
function ActionSheet({ message, menu, handlers, onClose }: { message: Message; menu: MessageMenu; handlers: ActionHandlers; onClose: () => void }) {
  const online = useOnline();
  const run = (action: () => void) => () => {
    onClose();
    action();
  };
  return (
    <Modal opened onClose={onClose} title="Message Actions" centered>
      <Stack>
        {offersReactions(message) && <ReactionButtons message={message} onChosen={onClose} />}
        {menu.offered && menu.edit && (
          <Button variant="default" disabled={!online} onClick={run(handlers.onEdit)}>
            Edit Message
          </Button>
        )}
        {menu.offered && menu.copy && (
          <Button variant="default" onClick={run(handlers.onCopy)}>
            {menu.copy}
          </Button>
        )}
        {menu.offered && menu.delete && (
          <Button variant="default" color="red" disabled={!online} onClick={run(handlers.onDelete)}>
            Delete Message
          </Button>
        )}
      </Stack>
    </Modal>
  );
}

function EditMessageDialog({ message, onClose }: { message: Message; onClose: () => void }) {
  const client = useQueryClient();
  const original = message.content ?? '';
  const [text, setText] = useState(original);
  const tooLong = messageLengthError(text);
  const save = () => {
    onClose();
    void editMessage(client, message, { content: text });
  };
  return (
    <Modal opened onClose={onClose} title="Editing Message" centered size="lg">
      <Textarea
        value={text}
        onChange={(event) => setText(event.currentTarget.value)}
        placeholder="Enter your edited message..."
        aria-label="Edited message"
        styles={{ input: { height: 350 } }}
        data-autofocus
      />
      {tooLong && (
        <Text size="sm" c="red" role="alert" mt="xs">
          {tooLong}
        </Text>
      )}
      <Group justify="flex-end" mt="md">
        <Button variant="default" onClick={onClose}>
          Cancel
        </Button>
        <Button disabled={text === original || tooLong !== undefined} onClick={save}>
          Save Changes
        </Button>
      </Group>
    </Modal>
  );
}

/** "Actions" of an own message that was not delivered. */
function NotDeliveredActions({ message, onClose }: { message: Message; onClose: () => void }) {
  const client = useQueryClient();
  const online = useOnline();
  return (
    <Modal opened onClose={onClose} title="Actions" centered>
      <Stack>
        <Button
          disabled={!online}
          onClick={() => {
            onClose();
            void resendMessage(client, message);
          }}
        >
          Resend Message
        </Button>
        <Button
          variant="default"
          color="red"
          onClick={() => {
            onClose();
            void deleteOwnMessage(client, message);
          }}
        >
          Delete Message
        </Button>
      </Stack>
    </Modal>
  );
}

export function MessageDialogs({
  message,
  dialog,
  menu,
  handlers,
  onClose,
}: {
  message: Message;
  dialog: MessageDialog;
  menu: MessageMenu;
  handlers: ActionHandlers;
  onClose: () => void;
}) {
  const client = useQueryClient();
  switch (dialog) {
    case 'edit':
      return <EditMessageDialog message={message} onClose={onClose} />;
    case 'delete':
      return (
        <ConfirmDelete
          title="Are you sure?"
          text={DELETE_TEXT}
          onCancel={onClose}
          onConfirm={() => {
            onClose();
            void deleteOwnMessage(client, message);
          }}
        />
      );
    case 'flagged':
      return <NotDeliveredActions message={message} onClose={onClose} />;
    case 'sheet':
      return <ActionSheet message={message} menu={menu} handlers={handlers} onClose={onClose} />;
    case null:
      return null;
  }
}
