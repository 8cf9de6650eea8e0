import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { zodResolver } from '@hookform/resolvers/zod';
import { useForm } from 'react-hook-form';
import { z } from 'zod';
import { Form, FormField, FormLabel, Label } from './form';

const schema = z.object({ comment: z.string().min(1, 'Commentaire requis') });

function CommentForm() {
  const form = useForm<z.infer<typeof schema>>({ resolver: zodResolver(schema), defaultValues: { comment: '' } });
  return (
    <Form {...form}>
      <form onSubmit={form.handleSubmit(() => {})}>
        <FormField
          control={form.control}
          name="comment"
          render={({ field, fieldState }) => (
            <div>
              <FormLabel htmlFor="comment">Commentaire</FormLabel>
              <input id="comment" className="input" {...field} />
              {fieldState.error && <p className="form-error">{fieldState.error.message}</p>}
            </div>
          )}
        />
        <button type="submit">Envoyer</button>
      </form>
    </Form>
  );
}

describe('FormLabel', () => {
  it('looks like Label until its field has an error, turns red on error, and back when cleared', async () => {
    render(
      <>
        <Label>Référence</Label>
        <CommentForm />
      </>,
    );
    const label = screen.getByText('Commentaire');
    expect(label.className).toBe(screen.getByText('Référence').className);
    await userEvent.click(screen.getByRole('button', { name: 'Envoyer' }));
    expect(await screen.findByText('Commentaire requis')).toHaveClass('form-error');
    expect(label).toHaveClass('text-error-600');
    await userEvent.type(screen.getByLabelText('Commentaire'), 'RAS');
    expect(screen.queryByText('Commentaire requis')).toBeNull();
    expect(label).not.toHaveClass('text-error-600');
  });

  it('fails to render outside a FormField', () => {
    const spy = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<FormLabel>Seul</FormLabel>)).toThrow('useFormField should be used within <FormField>');
    spy.mockRestore();
  });
});

describe('Label', () => {
  it('is small medium text and takes the caller\u2019s classes last', () => {
    render(<Label>Référence</Label>);
    expect(screen.getByText('Référence')).toHaveClass('text-sm', 'font-medium', 'leading-none');
    render(<Label className="text-lg">Nom</Label>);
    expect(screen.getByText('Nom')).toHaveClass('font-medium', 'text-lg');
    expect(screen.getByText('Nom')).not.toHaveClass('text-sm');
  });

  it('a click reaches the control inside it', async () => {
    render(
      <Label>
        Nom <input />
      </Label>,
    );
    await userEvent.click(screen.getByText(/Nom/));
    expect(screen.getByRole('textbox', { name: 'Nom' })).toHaveFocus();
  });

  it('a double click on its own text is kept from selecting it', () => {
    render(<Label>Texte</Label>);
    const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true, detail: 2 });
    act(() => {
      screen.getByText('Texte').dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(true);
  });
});
