import { Box, Button, Center, Group, Stack, Text, Title, VisuallyHidden } from '@mantine/core';

interface VaultPanesProps {
  narrow: boolean;
  /** The tab bar. */
  tabs: React.ReactNode;
  search: React.ReactNode;
  list: React.ReactNode;
  /** The list box's test id. */
  listTestId?: string;
  /** The bottom bar under the list (the tab's create button); none when null. */
  bottom: React.ReactNode;
  right: React.ReactNode;
  /** The right pane scrolls as a whole (its content has no scroll area of its own). */
  rightScrolls?: boolean;
  /** Narrow layouts show the right pane alone (with Back) while something is open in it. */
  rightOpen: boolean;
  onBack: () => void;
  /** Overlays (dialogs) that belong to the tab. */
  children?: React.ReactNode;
}

/** A vault tab's two panes: title, tab bar, search, list and bottom bar on the left; the open item on the right. */
export function VaultPanes({ narrow, tabs, search, list, listTestId, bottom, right, rightScrolls = false, rightOpen, onBack, children }: VaultPanesProps) {
  const showRightAlone = narrow && rightOpen;
  return (
    <Group h="100%" gap={0} wrap="nowrap" align="stretch">
      {!showRightAlone && (
        <Stack gap={0} h="100%" w={narrow ? '100%' : 340} style={{ borderRight: narrow ? undefined : '1px solid var(--mantine-color-gray-3)', flexShrink: 0 }}>
          <Box px="lg" pt="lg">
            <Title order={1} fw={700} fz={26}>
              Vault
            </Title>
          </Box>
          {tabs}
          <Box px="lg" py="sm">
            {search}
          </Box>
          <Box style={{ flex: 1, minHeight: 0 }} data-testid={listTestId}>
            {list}
          </Box>
          {bottom !== null && <Box p="md" style={{ borderTop: '1px solid var(--mantine-color-gray-3)' }}>{bottom}</Box>}
        </Stack>
      )}
      {(!narrow || showRightAlone) && (
        <Stack gap={0} style={{ flex: 1, minWidth: 0 }} h="100%">
          {showRightAlone && (
            <Box px="md" pt="sm">
              {/* The page's heading while its visible title is off screen with the list. */}
              <VisuallyHidden component="h1">Vault</VisuallyHidden>
              <Button variant="subtle" onClick={onBack}>
                Back
              </Button>
            </Box>
          )}
          <Box style={{ flex: 1, minHeight: 0, overflow: rightScrolls ? 'auto' : undefined }}>{right}</Box>
        </Stack>
      )}
      {children}
    </Group>
  );
}

/** The right pane while nothing is open in it. */
export function NothingOpen({ what }: { what: string }) {
  return (
    <Center h="100%" p="xl">
      <Text c="dimmed">{`Select a ${what} on the left and its details will show up here.`}</Text>
    </Center>
  );
}
