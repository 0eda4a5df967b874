import { Button, Group, ScrollArea, Stack, Table, Title } from '@mantine/core';
import type { ImportedEntry } from '../passwordImport';

// Shown for any password read, whatever its length, so that the preview gives none of it away.
const MASK = '••••••••';

/** The rows as read (cells are text, never markup; passwords masked), with "Cancel" and "Import". */
export function ImportPreview({ entries, onCancel, onImport }: { entries: ImportedEntry[]; onCancel: () => void; onImport: () => void }) {
  return (
    <Stack gap="md" p="lg" h="100%">
      <Title order={3}>Import Password(s)</Title>
      {/* Fixed columns that wrap long values: the table fits its pane and never scrolls sideways. */}
      <ScrollArea style={{ flex: 1 }} scrollbars="y" viewportProps={{ tabIndex: 0, 'aria-label': 'Passwords to import, scrollable' }}>
        <Table striped aria-label="Passwords to import" layout="fixed" style={{ overflowWrap: 'anywhere' }}>
          <Table.Thead>
            <Table.Tr>
              <Table.Th>Website</Table.Th>
              <Table.Th>Login</Table.Th>
              <Table.Th>Name</Table.Th>
              <Table.Th>Password</Table.Th>
              <Table.Th>Notes</Table.Th>
            </Table.Tr>
          </Table.Thead>
          <Table.Tbody>
            {entries.map((entry, index) => (
              <Table.Tr key={index}>
                <Table.Td>{entry.website_url}</Table.Td>
                <Table.Td>{entry.user_name}</Table.Td>
                <Table.Td>{entry.name}</Table.Td>
                <Table.Td>{entry.password ? MASK : ''}</Table.Td>
                <Table.Td>{entry.notes}</Table.Td>
              </Table.Tr>
            ))}
          </Table.Tbody>
        </Table>
      </ScrollArea>
      <Group justify="flex-end">
        <Button variant="default" onClick={onCancel}>
          Cancel
        </Button>
        <Button onClick={onImport}>Import</Button>
      </Group>
    </Stack>
  );
}
