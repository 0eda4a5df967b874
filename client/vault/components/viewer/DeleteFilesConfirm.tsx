import { useReturnFocus } from '../../../core/ui/useReturnFocus';
import { Button, Group, Modal, Text } from '@mantine/core';

const DELETE_FILES_TEXT = 'By deleting these file(s) you will no longer have access to it. This action cannot be undone.';

export function ConfirmDelete({
  title,
  text = DELETE_FILES_TEXT,
  onCancel,
  onConfirm,
}: {
  title: string;
  text?: string;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  useReturnFocus();
  return (
    <Modal opened onClose={onCancel} title={title} centered>
      <Text>{text}</Text>
      <Group justify="flex-end" mt="lg">
        <Button variant="default" onClick={onCancel}>
          Cancel
        </Button>
        <Button color="red" onClick={onConfirm}>
          Delete
        </Button>
      </Group>
    </Modal>
  );
}
