import { MantineProvider } from '@mantine/core';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SearchField } from './SearchField';

afterEach(cleanup);

function renderField(term = '') {
  const onCommit = vi.fn();
  const view = render(
    <MantineProvider>
      <SearchField term={term} onCommit={onCommit} />
    </MantineProvider>,
  );
  return { onCommit, field: screen.getByRole<HTMLInputElement>('textbox', { name: 'Search' }), view };
}

describe('SearchField', () => {
  it('commits when it loses the focus, Enter taking the focus away; typing alone commits nothing', () => {
    const { onCommit, field } = renderField();
    field.focus();
    fireEvent.change(field, { target: { value: 'tax' } });
    expect(onCommit).not.toHaveBeenCalled();
    fireEvent.keyDown(field, { key: 'Enter' });
    fireEvent.blur(field);
    expect(onCommit).toHaveBeenCalledWith('tax');
  });

  it('emptying the field or the clear button clears the term at once', () => {
    const { onCommit, field } = renderField('tax');
    fireEvent.change(field, { target: { value: '' } });
    expect(onCommit).toHaveBeenLastCalledWith('');
    cleanup();
    const second = renderField('tax');
    fireEvent.click(screen.getByRole('button', { name: 'Clear Search Term' }));
    expect(second.onCommit).toHaveBeenCalledWith('');
    expect(second.field.value).toBe('');
  });

  it('shows a term changed elsewhere', () => {
    const { field, view } = renderField('tax');
    view.rerender(
      <MantineProvider>
        <SearchField term="" onCommit={() => undefined} />
      </MantineProvider>,
    );
    expect(field.value).toBe('');
  });
});
