import { Group, Stack } from '@mantine/core';

/** The Notes tab's two panes: the note list on the left, the selected note's editor on the right. */
export function NotesTab({ tabs }: { narrow: boolean; tabs: React.ReactNode }) {
  return (
    <Group h="100%" gap={0} wrap="nowrap" align="stretch">
      <Stack gap={0} h="100%" w={340}>
        {tabs}
      </Stack>
    </Group>
  );
}
