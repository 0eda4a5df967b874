// What can be done with one message: the wide layout's menu, the narrow layout's sheet, and the
// edit, delete and not-delivered dialogs behind them.
import { ActionIcon, Button, Group, Menu, Modal, Stack, Text, Textarea } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useOnline } from '../../../identity/hooks/useOnline';
import { ConfirmDelete } from '../../../vault/components/viewer/DeleteFilesConfirm';
import { useAppStore } from '../../../core/state/store/appStore';
import { vaultSavableFiles } from '../../files/filesView';
import { SaveInVaultDialog } from '../../files/SaveInVaultDialog';
import { copyMessage, deleteOwnMessage, editMessage, resendMessage } from '../../messages/sending';
import type { Message } from '../../workspaceRecords';
import { messageLengthError, offersReactions, type MessageMenu } from './conversationRules';
import { ReactionButtons } from './Reactions';
import { useEditAttachments } from '../../attachments/EditAttachments';

export type MessageDialog = 'edit' | 'delete' | 'flagged' | 'sheet' | 'saveToVault' | null;
/** How a dialog ended, when it took the message with it. */
export type DialogOutcome = 'deleted';

const DELETE_TEXT = 'Deleting this message is permanent and cannot be undone.';

export interface ActionHandlers {
  onEdit: () => void;
  onCopy: () => void;
  onDelete: () => void;
  /** "Save attachments to vault": set when the message carries files that can be saved. */
  onSaveToVault?: () => void;
}

export function actionHandlers(message: Message, openDialog: (dialog: MessageDialog) => void): ActionHandlers {
  return {
    onEdit: () => openDialog('edit'),
    onCopy: () => void copyMessage(message).catch(() => undefined),
    onDelete: () => openDialog('delete'),
    ...(vaultSavableFiles(message.attachments).length > 0 ? { onSaveToVault: () => openDialog('saveToVault') } : {}),
  };
}

interface MenuEntry {
  label: string;
  onClick: () => void;
  color?: string;
}

/**
 * "Message Actions" of the wide layout. Opened (by its button or the row's context-menu key), focus
 * is on its first item and the arrow keys move through them.
 */
export function MessageActionsMenu({
  menu,
  handlers,
  opened,
  onChange,
}: {
  menu: MessageMenu;
  handlers: ActionHandlers;
  opened: boolean;
  onChange: (opened: boolean) => void;
}) {
  const online = useOnline();
  const items: MenuEntry[] = [];
  if (menu.edit) items.push({ label: 'Edit Message', onClick: handlers.onEdit });
  if (menu.copy) items.push({ label: menu.copy, onClick: handlers.onCopy });
  if (menu.delete) items.push({ label: 'Delete Message', onClick: handlers.onDelete, color: 'red' });
  // Others' messages only; saving needs the network.
  if (!menu.edit && handlers.onSaveToVault && online) items.push({ label: 'Save attachments to vault', onClick: handlers.onSaveToVault });
  return (
    <Menu position="bottom-end" withinPortal opened={opened} onChange={onChange} withInitialFocusPlaceholder={false}>
      <Menu.Target>
        <ActionIcon variant="subtle" color="gray" aria-label="Message Actions">
          <span aria-hidden="true">{'\u22EF'}</span>
        </ActionIcon>
      </Menu.Target>
      <Menu.Dropdown>
        {items.map((item, index) => (
          <Menu.Item key={item.label} color={item.color} onClick={item.onClick} data-autofocus={index === 0 || undefined}>
            {item.label}
          </Menu.Item>
        ))}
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
        {!menu.edit && handlers.onSaveToVault && (
          <Button variant="default" disabled={!online} onClick={run(handlers.onSaveToVault)}>
            Save attachments to vault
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
  const attachments = useEditAttachments(message);
  const save = () => {
    onClose();
    void editMessage(client, message, { content: text, ...attachments.changes });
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
      {attachments.element}
      <Group justify="flex-end" mt="md">
        <Button variant="default" onClick={onClose}>
          Cancel
        </Button>
        <Button disabled={(text === original && !attachments.changed) || tooLong !== undefined || attachments.problems.length > 0} onClick={save}>
          Save Changes
        </Button>
      </Group>
    </Modal>
  );
}

/** "Actions" of an own message that was not delivered. */
function NotDeliveredActions({ message, onClose, onDeleted }: { message: Message; onClose: () => void; onDeleted: () => void }) {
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
            onDeleted();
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
  onClose: (outcome?: DialogOutcome) => void;
}) {
  const client = useQueryClient();
  const deleted = () => onClose('deleted');
  switch (dialog) {
    case 'edit':
      return <EditMessageDialog message={message} onClose={() => onClose()} />;
    case 'delete':
      return (
        <ConfirmDelete
          title="Are you sure?"
          text={DELETE_TEXT}
          onCancel={() => onClose()}
          onConfirm={() => {
            deleted();
            void deleteOwnMessage(client, message);
          }}
        />
      );
    case 'flagged':
      return <NotDeliveredActions message={message} onClose={onClose} onDeleted={deleted} />;
    case 'saveToVault':
      return (
        <SaveInVaultDialog
          workspaceId={String(message.workspace_id ?? useAppStore.getState().selectedWorkspaceId)}
          files={vaultSavableFiles(message.attachments)}
          onClose={() => onClose()}
        />
      );
    case 'sheet':
      return <ActionSheet message={message} menu={menu} handlers={handlers} onClose={() => onClose()} />;
    case null:
      return null;
  }
}
