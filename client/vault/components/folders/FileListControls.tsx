// The bar over a list of files: search, "Sort By" and the grid/list switch, with room for more controls.
import { Box, Button, Group, Menu, SegmentedControl } from '@mantine/core';
import type { ReactNode } from 'react';
import { FILE_SORT_OPTIONS, sortButtonLabel, type FileSortOrder } from './fileSort';
import { SearchField } from './SearchField';

type FileView = 'grid' | 'list';

interface FileListControlsProps {
  term: string;
  onSearch: (term: string) => void;
  searchLabel: string;
  /** A new key starts the search field afresh (another folder). */
  searchKey?: string;
  sort: FileSortOrder;
  onSort: (sort: FileSortOrder) => void;
  /** Which of an option's labels its menu entry shows. */
  sortEntryLabel: 'menuLabel' | 'buttonLabel';
  view: FileView;
  onView: (view: FileView) => void;
  children?: ReactNode;
}

export function FileListControls({ term, onSearch, searchLabel, searchKey, sort, onSort, sortEntryLabel, view, onView, children }: FileListControlsProps) {
  return (
    <Group px="lg" py="sm" gap="sm" wrap="nowrap">
      <Box style={{ flex: 1 }}>
        <SearchField key={searchKey} term={term} onCommit={onSearch} label={searchLabel} />
      </Box>
      <Menu position="bottom-end">
        <Menu.Target>
          <Button variant="default" aria-label={`Sort: ${sortButtonLabel(sort)}`}>
            {sortButtonLabel(sort)}
          </Button>
        </Menu.Target>
        <Menu.Dropdown>
          <Menu.Label>Sort By</Menu.Label>
          {FILE_SORT_OPTIONS.map((option) => (
            <Menu.Item key={option.value} onClick={() => onSort(option.value)} fw={option.value === sort ? 700 : undefined}>
              {option[sortEntryLabel]}
            </Menu.Item>
          ))}
        </Menu.Dropdown>
      </Menu>
      <SegmentedControl
        aria-label="View"
        value={view}
        onChange={(value) => onView(value === 'list' ? 'list' : 'grid')}
        data={[
          { value: 'grid', label: 'Grid' },
          { value: 'list', label: 'List' },
        ]}
      />
      {children}
    </Group>
  );
}
